// What the tests of lawful invoices share: an official example edited in
// memory (never copied into the project), validated alone with its own issue
// date as the reference date, and the findings of its JSON report checked.
#pragma once

#include <gtest/gtest.h>

#include <cctype>
#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <string>
#include <utility>
#include <vector>

#include "e2e/run_binary.hpp"

namespace valmoro::testing::lawful {

namespace fs = std::filesystem;

using Edits = std::vector<std::pair<std::string, std::string>>;

// Some examples end their lines with CRLF: edits are written with LF.
inline std::string withLF(std::string xml) {
    for (std::size_t at = xml.find("\r\n"); at != std::string::npos; at = xml.find("\r\n", at)) xml.erase(at, 1);
    return xml;
}

inline Edits with(Edits edits, const Edits& more) {
    edits.insert(edits.end(), more.begin(), more.end());
    return edits;
}

// The official example with the edits, each applied to the first occurrence
// of its text (a test failure when the text is not there).
inline std::string edited(const std::string& example, const Edits& edits) {
    std::string xml = withLF(readWholeFile(fs::path(VALMORO_EXAMPLES_DIR) / example));
    for (const auto& [from, to] : edits) {
        const std::size_t at = xml.find(from);
        EXPECT_NE(at, std::string::npos) << "not in " << example << ": " << from;
        if (at != std::string::npos) xml.replace(at, from.size(), to);
    }
    return xml;
}

// n copies of one invoice line, numbered from 1.
inline std::string numberedLines(int n, const std::string& children) {
    std::string lines;
    for (int i = 1; i <= n; ++i) {
        lines += "<FaWiersz><NrWierszaFa>" + std::to_string(i) + "</NrWierszaFa>" + children + "</FaWiersz>\n";
    }
    return lines;
}

// The official example with every FaWiersz replaced by `lines` (when not
// empty), then the edits made.
inline std::string editedWithLines(const std::string& example, const std::string& lines, const Edits& more) {
    Edits edits;
    if (!lines.empty()) {
        const std::string xml = withLF(readWholeFile(fs::path(VALMORO_EXAMPLES_DIR) / example));
        const std::size_t from = xml.find("<FaWiersz>");
        const std::string close = "</FaWiersz>";
        const std::size_t to = xml.rfind(close);
        EXPECT_NE(from, std::string::npos) << example << " has no line";
        if (from != std::string::npos && to != std::string::npos) {
            edits.push_back({xml.substr(from, to + close.size() - from), lines});
        }
    }
    return edited(example, with(edits, more));
}

inline const nlohmann::json* findRule(const nlohmann::json& rules, const std::string& id) {
    for (const nlohmann::json& rule : rules) {
        if (rule["rule_id"] == id) return &rule;
    }
    return nullptr;
}

// A finding that must be reported.
struct Finding {
    std::string ruleID;
    std::string severity;
    std::string reasonCode;  // empty: not compared
    std::string evidence = {};  // a part of the evidence value; empty: not compared
};

// What a rule that must not fail may still be: not reported at all, or a
// warning at most.
enum class Absent { AtAll, AsError };

// Validates `xml`, written into `dir`, alone with `referenceDate`; its exit
// code must be `exitCode`. Of its file's rules, those of `notFailed` must be
// absent as `absent` says and those of `reported` reported as they say.
inline void expectFindings(const fs::path& dir, const std::string& xml, const std::string& referenceDate,
                           int exitCode, const std::vector<std::string>& notFailed,
                           const std::vector<Finding>& reported, Absent absent = Absent::AtAll) {
    const fs::path file = dir / "invoice.xml";
    std::ofstream(file, std::ios::binary) << xml;
    const RunResult r =
        RunValmoro({"validate", "--no-update-check", "--reference-date", referenceDate, "--format", "json", file.string()});
    EXPECT_EQ(r.exitCode, exitCode) << r.out << r.err;
    const nlohmann::json report = nlohmann::json::parse(r.out, nullptr, false);
    ASSERT_FALSE(report.is_discarded()) << r.out;
    // A file without findings has no list at all.
    const nlohmann::json rules = report["results"][0].value("triggered_rules", nlohmann::json::array());
    for (const std::string& id : notFailed) {
        const nlohmann::json* rule = findRule(rules, id);
        if (absent == Absent::AtAll) {
            EXPECT_EQ(rule, nullptr) << id << " reported";
        } else {
            EXPECT_TRUE(rule == nullptr || (*rule)["severity"] != "error") << id << " reported as an error\n" << r.out;
        }
    }
    for (const Finding& f : reported) {
        const nlohmann::json* rule = findRule(rules, f.ruleID);
        ASSERT_NE(rule, nullptr) << f.ruleID << " not reported\n" << r.out;
        EXPECT_EQ((*rule)["severity"], f.severity) << f.ruleID;
        if (!f.reasonCode.empty()) {
            EXPECT_EQ((*rule)["reason_code"], f.reasonCode);
        }
        if (!f.evidence.empty()) {
            EXPECT_NE((*rule)["evidence_value"].get<std::string>().find(f.evidence), std::string::npos)
                << f.ruleID << ": " << (*rule)["evidence_value"];
        }
    }
}

// A test's name made of its case's name.
template <class Case>
std::string CaseName(const ::testing::TestParamInfo<Case>& info) {
    std::string name;
    for (const char ch : info.param.name) name += std::isalnum(static_cast<unsigned char>(ch)) ? ch : '_';
    return name;
}

// A fresh folder for the files of one test, removed with it.
class CaseFolder {
public:
    explicit CaseFolder(const std::string& kind)
        : path_(fs::temp_directory_path() /
                ("valmoro-" + kind + "-" + std::to_string(::getpid()) + "-" +
                 ::testing::UnitTest::GetInstance()->current_test_info()->name())) {
        fs::remove_all(path_);
        fs::create_directories(path_);
    }
    CaseFolder(const CaseFolder&) = delete;
    CaseFolder& operator=(const CaseFolder&) = delete;
    ~CaseFolder() { fs::remove_all(path_); }
    const fs::path& path() const { return path_; }

private:
    fs::path path_;
};

}  // namespace valmoro::testing::lawful
