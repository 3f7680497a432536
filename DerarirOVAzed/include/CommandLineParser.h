// CCommandLineParser: the options of one ctrlpkg invocation, the name of its
// debug log, and the usage text.
#ifndef ENGINE_COMMANDLINEPARSER_H
#define ENGINE_COMMANDLINEPARSER_H

#include <string>

class CCommandLineParser {
public:
    CCommandLineParser();
    virtual ~CCommandLineParser();

    // False rejects the command line; the usage text has then been printed.
    bool parseCLI(int argc, char** argv);
    void printUsage();

    bool isForceMode();
    bool isInventory();
    bool isUpdate();
    bool isDebug();
    bool isVerify();
    std::string getOutputFileName();
    std::string getDebugFilename();
    // Whether the debug log's name came after -d rather than from the run itself.
    bool isDebugFileNamed();

private:
    std::string m_strDebugFileName;
    std::string m_strOutputFileName;
    bool m_bForceMode;
    bool m_bDebug;
    bool m_bInventory;
    bool m_bUpdate;
    bool m_bVerify;
    int m_nArgIndex;
    bool m_bDebugFileNamed;
};

#endif
