// Reading, finding and checking .valmoro.yml.
#include "config/file.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>

#include <yaml-cpp/yaml.h>

#include "config/profile.hpp"
#include "textutil/textutil.hpp"

namespace valmoro::config {

namespace {

namespace fs = std::filesystem;

// A configuration file holds a preset and a few dozen rule lines. The cap keeps a
// mistyped --config (a device, a log file) from being read without end.
constexpr std::size_t kMaxConfigBytes = 1 << 20;

// Folders looked at for a project file: the start folder and nine parents.
constexpr int kSearchDepth = 10;

constexpr std::string_view kBOM = "\xEF\xBB\xBF";

std::string lowerFirst(std::string text) {
    if (!text.empty() && text[0] >= 'A' && text[0] <= 'Z') text[0] = static_cast<char>(text[0] - 'A' + 'a');
    return text;
}

std::string systemError(std::string_view op, const fs::path& path, int err) {
    return std::string(op) + " " + path.string() + ": " + lowerFirst(std::strerror(err));
}

// The whole file, or the text of why it could not be read. Only a regular file
// is read: it is opened without waiting, so a FIFO with no writer cannot hold
// the run before its first file.
bool readWholeFile(const fs::path& path, std::string& content, std::string& error) {
    struct Closer {
        void operator()(std::FILE* f) const { std::fclose(f); }
    };
    const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) {
        error = systemError("open", path, errno);
        return false;
    }
    struct stat st {};
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        const int err = errno;
        ::close(fd);
        error = S_ISDIR(st.st_mode) ? systemError("read", path, EISDIR)
                : st.st_mode != 0   ? "read " + path.string() + ": not a regular file"
                                    : systemError("read", path, err);
        return false;
    }
    ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
    std::unique_ptr<std::FILE, Closer> f(::fdopen(fd, "rb"));
    if (!f) {
        ::close(fd);
        error = systemError("open", path, errno);
        return false;
    }
    char buffer[16384];
    while (true) {
        const std::size_t n = std::fread(buffer, 1, sizeof buffer, f.get());
        content.append(buffer, n);
        if (content.size() > kMaxConfigBytes) {
            error = "read " + path.string() + ": file larger than " + std::to_string(kMaxConfigBytes) + " bytes";
            return false;
        }
        if (n < sizeof buffer) break;
    }
    if (std::ferror(f.get())) {
        error = systemError("read", path, errno);
        return false;
    }
    return true;
}

int lineOf(const YAML::Node& node) { return node.Mark().line + 1; }

std::string kindName(const YAML::Node& node) {
    switch (node.Type()) {
        case YAML::NodeType::Sequence: return "a list";
        case YAML::NodeType::Map: return "a mapping";
        default: return "a value";
    }
}

// A failure to fit the document into the configuration record.
struct DecodeError {
    std::string Text;
};

[[noreturn]] void fail(const YAML::Node& at, const std::string& what) {
    throw DecodeError{"yaml: line " + std::to_string(lineOf(at)) + ": " + what};
}

// Any scalar is read as the text written (so 1.0 stays "1.0" and yes stays "yes");
// a null (~, null or nothing at all) is read as empty.
std::string readText(const YAML::Node& node, std::string_view what) {
    if (node.IsNull()) return {};
    if (!node.IsScalar()) fail(node, "cannot read " + kindName(node) + " as " + std::string(what));
    return node.Scalar();
}

// yaml-cpp keeps every pair of a mapping, so a key written twice would silently
// resolve to one of them; a project file with two answers for one key is refused.
void rejectDuplicateKeys(const YAML::Node& mapping) {
    std::map<std::string, int> seen;
    for (const auto& pair : mapping) {
        const YAML::Node& key = pair.first;
        if (!key.IsScalar() && !key.IsNull()) fail(key, "a mapping key must be a single value");
        const std::string text = key.IsNull() ? std::string() : key.Scalar();
        auto [it, inserted] = seen.emplace(text, lineOf(key));
        if (!inserted) {
            fail(key, "mapping key " + textutil::Quote(text) + " already defined at line " +
                          std::to_string(it->second));
        }
    }
}

ConfigFile decode(const YAML::Node& root) {
    ConfigFile file;
    if (root.IsNull()) return file;
    if (!root.IsMap()) fail(root, "cannot read " + kindName(root) + " as a configuration mapping");
    rejectDuplicateKeys(root);
    for (const auto& pair : root) {
        const std::string key = pair.first.IsNull() ? std::string() : pair.first.Scalar();
        if (key == "preset") {
            file.Preset = readText(pair.second, "a preset name");
        } else if (key == "rules") {
            const YAML::Node& rules = pair.second;
            if (rules.IsNull()) continue;
            if (!rules.IsMap()) fail(rules, "cannot read " + kindName(rules) + " as rule severities");
            rejectDuplicateKeys(rules);
            for (const auto& rule : rules) {
                std::string id = readText(rule.first, "a rule ID");
                file.Rules.insert_or_assign(std::move(id), readText(rule.second, "a severity"));
            }
        }
        // Other keys belong to other tools or to later versions: ignored.
    }
    return file;
}

bool entryExists(const fs::path& path) {
    struct stat st {};
    return ::stat(path.c_str(), &st) == 0;
}

}  // namespace

LoadResult ParseConfig(std::string_view content, const fs::path& path) {
    if (content.starts_with(kBOM)) content.remove_prefix(kBOM.size());
    LoadResult result;
    try {
        result.File = decode(YAML::Load(std::string(content)));
    } catch (const YAML::Exception& e) {
        result.Error = "parsing config file " + path.string() + ": yaml: line " +
                       std::to_string(e.mark.line + 1) + ", column " + std::to_string(e.mark.column + 1) +
                       ": " + e.msg;
    } catch (const DecodeError& e) {
        result.Error = "parsing config file " + path.string() + ": " + e.Text;
    }
    return result;
}

LoadResult LoadConfig(const fs::path& path) {
    std::string content;
    std::string cause;
    if (!readWholeFile(path, content, cause)) {
        LoadResult result;
        result.Error = "reading config file " + path.string() + ": " + cause;
        return result;
    }
    return ParseConfig(content, path);
}

fs::path UserHomeFolder() {
    for (const char* name : {"USERPROFILE", "HOME"}) {
        const char* value = std::getenv(name);
        if (value != nullptr && *value != '\0') return fs::path(value);
    }
    return {};
}

fs::path FindConfigFile(const SearchPlaces& places) {
    if (!places.StartFolder.empty()) {
        fs::path dir = places.StartFolder.lexically_normal();
        if (dir.has_relative_path() && !dir.has_filename()) dir = dir.parent_path();  // "a/b/" -> "a/b"
        for (int i = 0; i < kSearchDepth; ++i) {
            fs::path candidate = dir / kConfigFileName;
            if (entryExists(candidate)) return candidate;
            fs::path parent = dir.parent_path();
            if (parent.empty() || parent == dir) break;
            dir = std::move(parent);
        }
    }
    if (!places.HomeFolder.empty()) {
        fs::path candidate = places.HomeFolder / ".config" / "valmoro" / kConfigFileName;
        if (entryExists(candidate)) return candidate;
    }
    return {};
}

std::vector<std::string> ValidateConfigFile(const ConfigFile* file) {
    std::vector<std::string> warnings;
    if (file == nullptr) return warnings;
    if (!file->Preset.empty() && !ValidPreset(file->Preset)) {
        warnings.push_back("invalid preset " + textutil::Quote(file->Preset) +
                           ": must be essential, recommended, or maximum");
    }
    for (const auto& [id, word] : file->Rules) {
        if (word != "error" && word != "warning" && word != "off") {
            warnings.push_back("invalid severity " + textutil::Quote(word) + " for rule " + id +
                               ": must be error, warning, or off");
        }
    }
    return warnings;
}

}  // namespace valmoro::config
