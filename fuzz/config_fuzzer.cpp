// Fuzz target: arbitrary config.xml bytes as the engine's context evaluator
// reads them, through the catalogue reader's context query.
#include <cstddef>
#include <cstdint>
#include <map>

#include "ContextList.h"
#include "FuzzSupport.h"
#include "SoftwareComponentInfo.h"

namespace {

const char* const kConfigFile = "config.xml";

bool sameContext(const CContextList& a, const CContextList& b)
{
    return a.m_strName == b.m_strName && a.m_strInvInterface == b.m_strInvInterface &&
           a.m_strUpdateInterface == b.m_strUpdateInterface && a.m_strInvModule == b.m_strInvModule &&
           a.m_strUpdateModule == b.m_strUpdateModule;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv)
{
    fuzz::EnterPrivateFolder(argc, argv);
    fuzz::QuietXml();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size)
{
    fuzz::CHostShield shield;
    fuzz::WriteFile(kConfigFile, data, size);

    CSoftwareComponentInfo reader(kConfigFile);
    const bool found = reader.GetSupportedContextTypes();
    // The engine's controller copies the map out of the reader.
    const std::map<unsigned int, CContextList> contexts = reader.m_mapContextList;
    FUZZ_CHECK(found == !contexts.empty());

    // The same file again brings no priority that is not there yet: the map stays.
    FUZZ_CHECK(reader.GetSupportedContextTypes() == found);
    FUZZ_CHECK(reader.m_mapContextList.size() == contexts.size());
    auto again = reader.m_mapContextList.begin();
    for (const auto& context : contexts) {
        FUZZ_CHECK(again->first == context.first && sameContext(again->second, context.second));
        ++again;
    }
    return 0;
}
