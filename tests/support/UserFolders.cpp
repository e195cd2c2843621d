// Linked into every test: before anything runs, the user's configuration, data, cache and state folders
// become folders of the process's own, removed when it ends. What Qt keeps there (a file dialog's last
// folder, the settings of the organisation and the program) and what the program keeps there then
// never reach the home folder of whoever runs the tests, nor depend on what other programs left in it.
// The programs the tests start inherit them.

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <system_error>
#include <utility>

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
