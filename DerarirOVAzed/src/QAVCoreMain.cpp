// main of ctrlpkg: parses the command line, opens the debug log when asked,
// runs one CIEController and returns its result as the exit status.
#include <new>

#include "CommandLineParser.h"
#include "IEException.h"
#include "Logger.h"
#include "QAVController.h"

// One invocation, with the package folder as the working directory:
//   1. The parser reads the command line; a rejected one ends the run.
//   2. With -d, or with the switch file "zebdebuglog" present, the debug log
//      opens under the name the parser chose.
//   3. The controller is created; its record manager reads package.xml.
//   4. Execute reads config.xml into the contexts by ascending priority.
//   5. Inventory stage, always: each context's inventory module appends
//      records to the device list, until a context leaves no record with a
//      non-zero status.
//   6. Update stage, with -u only: each context's update module writes the
//      records' update status, until a context leaves no failed record.
//   7. Every record gets the component type of package.xml.
//   8. The last stage's executor writes its document to the -o file or to
//      standard output.
//   9. Deleting the controller unloads the modules that the executors loaded
//      last, then deletes every record.
//
// The plug-ins bind to this program's exported base utilities, so a run has
// one debug log, one platform object and one heap for all its modules.
// Settings come only from the command line, config.xml, package.xml and the
// switch file.

// Exit status of ctrlpkg:
//   0  a run without -u, or a run with -u after which no record reports a
//      non-zero update status (also when no device was found);
//   1  a rejected command line, a failed controller allocation, a failed
//      update, or an exception that reached main before Execute returned;
//   Execute's result when another exception came from destroying the
//      controller.
// A result writer that throws ends the process with 1 from inside the
// executor. An exception ends the run without destroying the controller:
// its modules stay loaded and its records are not freed before the end.
int main(int argc, char** argv)
{
    CCommandLineParser objCLIParser;
    int nResult = 1;

    try {
        // A rejected command line has printed the usage text already.
        if (!objCLIParser.parseCLI(argc, argv)) {
            // The log is never open yet here, so this entry is dropped.
            CLogger::GetInstance()->log(__FILE__, __LINE__, "CIEController::Execute -> ParseCLI : Failed");
            return 1;
        }

        // -d, or the switch file; a name after -d opens as asked, any other
        // only as a regular file, and an empty name leaves the log off.
        if (objCLIParser.isDebug()) {
            CLogger::GetInstance()->Initialize(objCLIParser.getDebugFilename(), objCLIParser.isDebugFileNamed());
            CLogger::GetInstance()->log(__FILE__, __LINE__, "CIEController::Execute Debug Logger -> initialized");
        }

        // The constructor reads package.xml through the record manager.
        CIEController* pController = new (std::nothrow) CIEController();
        if (pController == nullptr) {
            // The run cannot go on without its controller; nothing was
            // loaded yet.
            CLogger::GetInstance()->log(__FILE__, __LINE__, "Controller Init Failure");
            return 1;
        }

        nResult = pController->Execute(objCLIParser);
        // finalize: each executor unloads the module it loaded last, then
        // every record is deleted.
        delete pController;
        return nResult;
    } catch (IEException& e) {
        // The header writes the second entry, with message, detail and
        // function. The controller is left as it is: destroying it could run into the
        // same fault again.
        //
        CLogger::GetInstance()->log(__FILE__, __LINE__, "Caught Exception of type - IEException");
        e.logException();
        return 1;
    } catch (...) {
        // 1 unless Execute had already returned, that is unless the
        // exception came from destroying the controller.
        CLogger::GetInstance()->log(__FILE__, __LINE__, "Caught Exception of type - Unknown");
        return nResult;
    }
}
