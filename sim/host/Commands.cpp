// The double's shell: commands that would change or query the real host are
// answered from the scenario and never run, not even without a scenario;
// every other command goes to the real shell. Every command is journaled as
// "system: <command>".
#include <unistd.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "HostSim.h"

namespace {

// First words of the commands that the double answers itself.
const char* const kAnsweredWords[] = {
    "lsmod", "modprobe", "/sbin/modprobe", "rmmod", "insmod", "mknod", "/bin/mknod", "rpm",
};
const char kJournalPrefix[] = "system: ";

std::string firstWord(const std::string& command)
{
    size_t start = command.find_first_not_of(" \t");
    if (start == std::string::npos) {
        return std::string();
    }
    size_t end = command.find_first_of(" \t", start);
    return command.substr(start, end == std::string::npos ? std::string::npos : end - start);
}

// The scenario key that answers the command, or empty when the shell runs it.
std::string answerKey(const std::string& command)
{
    std::string word = firstWord(command);
    if (word == "grep" && command.find("modules.builtin") != std::string::npos) {
        return "system.modules.builtin";
    }
    for (const char* answered : kAnsweredWords) {
        if (word == answered) {
            return std::string("system.") + answered;
        }
    }
    return std::string();
}

// How many commands with this key the journal already holds.
size_t earlierCalls(const std::string& key)
{
    size_t count = 0;
    for (const std::string& line : hostsim::journalLines()) {
        if (line.compare(0, sizeof(kJournalPrefix) - 1, kJournalPrefix) == 0 &&
            answerKey(line.substr(sizeof(kJournalPrefix) - 1)) == key) {
            ++count;
        }
    }
    return count;
}

// "256,256,0": the n-th call gets the n-th status, the last one repeats.
int answerFor(const std::string& key, size_t call)
{
    std::string list = hostsim::setting(key, "0");
    std::vector<std::string> statuses;
    size_t start = 0;
    while (true) {
        size_t comma = list.find(',', start);
        statuses.push_back(list.substr(start, comma == std::string::npos ? std::string::npos : comma - start));
        if (comma == std::string::npos) {
            break;
        }
        start = comma + 1;
    }
    const std::string& chosen = statuses[call < statuses.size() ? call : statuses.size() - 1];
    return std::atoi(chosen.c_str());
}

}  // namespace

extern "C" int system(const char* command)
{
    using SystemFn = int (*)(const char*);
    static SystemFn realSystem = hostsim::real<SystemFn>("system");
    if (command == nullptr) {
        return realSystem(command);
    }
    std::string text = command;
    std::string key = answerKey(text);
    if (key.empty()) {
        hostsim::journal(kJournalPrefix + text);
        return realSystem(command);
    }
    // Without a scenario the answer is the default one, still without running.
    size_t call = earlierCalls(key);
    hostsim::journal(kJournalPrefix + text);
    return answerFor(key, call);
}

extern "C" unsigned int sleep(unsigned int seconds)
{
    using SleepFn = unsigned int (*)(unsigned int);
    static SleepFn realSleep = hostsim::real<SleepFn>("sleep");
    if (!hostsim::active()) {
        return realSleep(seconds);
    }
    hostsim::journal("sleep: " + std::to_string(seconds));
    return 0;
}
