// Linked into every test: before anything runs, the user's configuration, data, cache, state and runtime
// folders become folders of the process's own, removed when it ends. What Qt keeps there (a file dialog's
// last folder, the settings of the organisation and the program) and what the program and the servers a
// test starts keep there then never reach the home or runtime folder of whoever runs the tests, nor
// depend on what other programs left in them; and where no runtime folder is set, Qt makes none in /tmp.
// The programs the tests start inherit them.

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <system_error>
#include <utility>

#include <sys/stat.h>

namespace {

class UserFolders
{
public:
    UserFolders()
    {
        const char *temporary = std::getenv("TMPDIR");
        std::string pattern =
            std::string(temporary && *temporary ? temporary : "/tmp") + "/tessivo-test-XXXXXX";
        if (!mkdtemp(pattern.data())) {
            std::perror("tests: no folder for the user's files");
            std::abort();
        }
        m_folder = pattern;
        const std::pair<const char *, const char *> folders[] = {{"XDG_CONFIG_HOME", "config"},
                                                                 {"XDG_DATA_HOME", "data"},
                                                                 {"XDG_CACHE_HOME", "cache"},
                                                                 {"XDG_STATE_HOME", "state"}};
        for (const auto &[variable, folder] : folders)
            setenv(variable, (m_folder / folder).c_str(), 1);
        // Only the user may enter a runtime folder, or Qt does not take it.
        const std::filesystem::path runtime = m_folder / "runtime";
        if (mkdir(runtime.c_str(), 0700) != 0) {
            std::perror("tests: no runtime folder");
            std::abort();
        }
        setenv("XDG_RUNTIME_DIR", runtime.c_str(), 1);
    }
    ~UserFolders()
    {
        std::error_code ignored;
        std::filesystem::remove_all(m_folder, ignored);
    }
    UserFolders(const UserFolders &) = delete;
    UserFolders &operator=(const UserFolders &) = delete;

private:
    std::filesystem::path m_folder;
};

const UserFolders userFolders;

} // namespace
