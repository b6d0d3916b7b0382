// Fuzz target: the full business-rule pass on arbitrary bytes - every bound
// evaluator through the dispatcher, the failure guidance of every failure and,
// when the input holds several invoices, the batch rules - then every text
// report of the result. Invoices of one input are separated by kFileSeparator
// (NUL bytes never occur in an XML file, so seeds keep their shape).
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "fuzz_support.hpp"
#include "logic/engine/content_cache.hpp"
#include "logic/engine/dispatcher.hpp"
#include "logic/invoice/reference_date.hpp"
#include "logic/registry/registry.hpp"

namespace {

using valmoro::fuzz::Fail;
namespace logic = valmoro::logic;
namespace report = valmoro::report;

constexpr std::string_view kFileSeparator{"\0\0FILE\0\0", 8};
constexpr std::size_t kMaxFiles = 4;

const logic::Registry* registry = nullptr;
logic::Dispatcher* dispatcher = nullptr;

std::vector<std::string_view> splitFiles(std::string_view input) {
    std::vector<std::string_view> files;
    while (files.size() + 1 < kMaxFiles) {
        const std::size_t at = input.find(kFileSeparator);
        if (at == std::string_view::npos) break;
        files.push_back(input.substr(0, at));
        input.remove_prefix(at + kFileSeparator.size());
    }
    files.push_back(input);
    return files;
}

// A rule's own failure code starts with its ID and "_" (batch findings carry
// bare names, an evaluator failure reads EVALUATOR_PANIC).
void checkTriggeredRule(const report::TriggeredRule& r) {
    if (r.ReasonCode == "EVALUATOR_PANIC") Fail(r.ProblemEN);
    const logic::RegistryRule* rule = logic::FindRule(*registry, r.RuleID);
    if (rule == nullptr) Fail("a result for a rule the registry does not know: " + r.RuleID);
    if (r.Result == "PASS") {
        if (r.ReasonCode != "OK") Fail("a pass with a reason code: " + r.ReasonCode);
        return;
    }
    if (r.Result != "FAIL") Fail("result neither PASS nor FAIL: " + r.Result);
    if (logic::IsActiveBatchRule(*rule)) return;
    if (!r.ReasonCode.starts_with(r.RuleID + "_")) Fail("reason code of another rule: " + r.ReasonCode);
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    valmoro::fuzz::UseOneCore();
    std::string error;
    auto loaded = logic::LoadEmbeddedRegistry(&error);
    if (!loaded) Fail("registry: " + error);
    registry = new logic::Registry(std::move(*loaded));
    auto made = logic::NewDispatcherFromRegistry(registry, &error);
    if (!made) Fail("dispatcher: " + error);
    dispatcher = new logic::Dispatcher(std::move(*made));
    dispatcher->Reference = logic::ReferenceDate::MidnightUTC(
        std::chrono::year_month_day{std::chrono::year{2026}, std::chrono::month{3}, std::chrono::day{15}});
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view input(reinterpret_cast<const char*>(data), size);
    const std::vector<std::string_view> parts = splitFiles(input);

    logic::ContentCacheMap cache;
    // Not NewValidationResult: it hashes the running executable, once per run in
    // the program but once per input here.
    report::ValidationResult result;
    result.ValidatorVersion = "0.0.0";
    for (std::size_t i = 0; i < parts.size(); ++i) {
        const std::string name = "f" + std::to_string(i) + ".xml";
        // The first invoice passed the structural check, the others did not, so
        // both ways through the dispatcher are taken.
        report::FileResult file = i == 0 ? report::NewXSDPassResult(name) : report::NewStructuralFailResult(name, {});
        file.Path = name;
        cache[name] = std::string(parts[i]);
        result.AddFileResult(file);
    }

    dispatcher->ContentCache = &cache;
    dispatcher->EvaluateResult(&result);
    dispatcher->ContentCache = nullptr;

    for (const auto& file : result.Results) {
        for (const auto& r : file.TriggeredRules) checkTriggeredRule(r);
    }
    valmoro::fuzz::WriteTextReports(result);
    return 0;
}
