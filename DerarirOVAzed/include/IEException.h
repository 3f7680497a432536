// IEException: the engine's own exception type. main catches it by name and
// logs its message, detail and function; nothing in the engine throws it.
#ifndef DERARIROVAZED_IEEXCEPTION_H
#define DERARIROVAZED_IEEXCEPTION_H

#include <exception>
#include <sstream>

#include "Logger.h"

// The texts are not copied: whoever throws passes texts that outlive the
// exception (string literals), so a copy made while the exception travels
// points to the same texts. A null text reads as the empty string.
//
// A module may throw it through its entry point: main catches it by name
// (the class is defined in this header alone).
class IEException : public std::exception {
public:
    IEException(const char* szMessage, const char* szFunction, const char* szDetail)
        : m_szFunction(textOrEmpty(szFunction)),
          m_szDetail(textOrEmpty(szDetail)),
          m_szMessage(textOrEmpty(szMessage))
    {
    }

    explicit IEException(const char* szMessage)
        : m_szFunction(""), m_szDetail(""), m_szMessage(textOrEmpty(szMessage))
    {
    }

    IEException(const IEException& other) = default;
    IEException& operator=(const IEException& other) = default;
    ~IEException() override = default;

    const char* what() const noexcept override { return m_szMessage; }

    // Writes the one log entry that describes this exception.
    void logException() const;

    // Name of the function that raised the exception.
    const char* m_szFunction;
    // Detail text that follows the message in the log.
    const char* m_szDetail;

private:
    static const char* textOrEmpty(const char* szText)
    {
        return szText != nullptr ? szText : "";
    }

    const char* m_szMessage;
};

// One entry, the parts run together: message, detail, line break, function,
// line break; it names this header as its source. Support staff find it
// right after main's catch line.
inline void IEException::logException() const
{
    std::ostringstream ossLog;
    ossLog << "IE Exception Caught :" << what() << m_szDetail << "\n"
           << "Function: " << m_szFunction << "\n";
    CLogger::GetInstance()->log(__FILE__, __LINE__, ossLog);
}

#endif
