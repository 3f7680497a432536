// CLogger: the one debug log of a run, shared by ctrlpkg and its plug-ins.
// Off until the first successful Initialize; every line is flushed at once.
#ifndef BASEUTILS_LOGGER_H
#define BASEUTILS_LOGGER_H

#include <sys/types.h>

#include <fstream>
#include <sstream>
#include <string>

// Every deliverable defines these and binds to ctrlpkg's copy at run time;
// as constant arrays they are never constructed or destroyed, so a plug-in's
// load or unload cannot touch the engine's copy.
// Name of the debug switch file in the working directory.
extern const char strEnableLogFileName[];
// Log file the catalogue reader opens while the switch file exists.
extern const char strBaseUtilsLogFileName[];

class CLogger {
public:
    static CLogger* GetInstance();

    // A name given on the command line is opened as the caller asks (a FIFO
    // too); any other is used only when it is a regular file.
    bool Initialize(const std::string& strFileName, bool bNamedByCaller = false);
    // Whether lines are written: callers build no text while it is false.
    bool IsLogging() const { return m_bEnabled; }
    void log(const char* pszFile, unsigned int nLine, const std::string& strText);
    // Writes the stream's text and empties it; leaves it untouched while off.
    void log(const char* pszFile, unsigned int nLine, std::ostringstream& ossText);
    std::string getFileName(const std::string& strPath);
    // The device and inode of the file that the log writes to; false while off.
    bool GetFileIdentity(dev_t& nDevice, ino_t& nInode) const;

    CLogger();
    ~CLogger();

private:
    std::string m_strFileName;
    std::ofstream m_ofsLogFile;
    bool m_bEnabled;
    dev_t m_nFileDevice;
    ino_t m_nFileInode;

    static CLogger* m_ptrInstance;
};

#endif
