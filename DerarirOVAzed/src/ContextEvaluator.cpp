// ContextEvaluator: builds the reader of config.xml and lets it collect the
// contexts into its priority map.
#include "ContextEvaluator.h"

#include <new>

#include "Logger.h"
#include "SoftwareComponentInfo.h"

namespace {

// Taken from the working directory, like package.xml.
const char szConfigFileName[] = "config.xml";

}  // namespace

ContextEvaluator::ContextEvaluator()
    : m_psoftwareComponentInfo(nullptr)
{
}

ContextEvaluator::~ContextEvaluator()
{
    if (m_psoftwareComponentInfo != nullptr) {
        delete m_psoftwareComponentInfo;
        m_psoftwareComponentInfo = nullptr;
    }
}

// A missing or empty config.xml gives an empty map, not a failure: the
// stages then run no module and the empty document is written.
bool ContextEvaluator::InitContextPrioritySet()
{
    try {
        // Throwing form: a failed allocation is logged below, the member stays null.
        m_psoftwareComponentInfo = new CSoftwareComponentInfo(szConfigFileName);
    } catch (std::bad_alloc& e) {
        // The reader's memory is already released when the handler runs, and
        // the member keeps its null value, so the stages see no contexts.
        //
        // Only bad_alloc is handled here: anything else leaves the operation
        // and reaches main, which ends the run with status 1.
        //
        // The log gets the what() text first, then a fixed line of our own.
        if (e.what() != nullptr) {
            CLogger::GetInstance()->log(__FILE__, __LINE__, e.what());
        }
        CLogger::GetInstance()->log(__FILE__, __LINE__,
            "ContextEvaluator::InitContextPrioritySet() Caught bad_alloc exception while "
            "creating m_psoftwareComponentInfo");
    }

    if (m_psoftwareComponentInfo != nullptr) {
        m_psoftwareComponentInfo->GetSupportedContextTypes();
    }
    return true;
}

bool ContextEvaluator::IsConfigurationRead() const
{
    return m_psoftwareComponentInfo != nullptr && m_psoftwareComponentInfo->HasDocument();
}
