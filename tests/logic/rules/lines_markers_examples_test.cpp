// The line, rate-bucket and marker rules on correct invoices: the clean base and
// every official FA(3) example must pass each of them.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "../rule_test_support.hpp"

namespace valmoro::logic::testing {
namespace {

// Forty line, rate-bucket and marker rule IDs that must all pass on correct invoices. Adding an ID
// here puts that rule under both tests below.
constexpr std::string_view kRules[] = {
    "KSEF-BUS-045", "KSEF-BUS-046", "KSEF-BUS-049", "KSEF-BUS-050", "KSEF-BUS-051", "KSEF-BUS-052",
    "KSEF-BUS-053", "KSEF-BUS-057", "KSEF-BUS-066", "KSEF-BUS-067", "KSEF-BUS-068", "KSEF-BUS-070",
    "KSEF-BUS-071", "KSEF-BUS-072", "KSEF-BUS-073", "KSEF-BUS-074", "KSEF-BUS-075", "KSEF-BUS-080",
    "KSEF-BUS-081", "KSEF-BUS-082", "KSEF-BUS-083", "KSEF-BUS-084", "KSEF-BUS-085", "KSEF-BUS-086",
    "KSEF-BUS-087", "KSEF-BUS-088", "KSEF-BUS-089", "KSEF-BUS-090", "KSEF-BUS-091", "KSEF-BUS-109",
    "KSEF-BUS-125", "KSEF-BUS-127", "KSEF-BUS-139", "KSEF-BUS-140", "KSEF-BUS-151", "KSEF-BUS-152",
    "KSEF-BUS-153", "KSEF-BUS-154", "KSEF-BUS-167", "KSEF-BUS-195",
};

// EXPECT_TRUE rather than an assertion keeps the loop going, so one run lists every rule that
// fails, each with the invoice name and the reason code it returned.
void ExpectAllPass(const std::string& name, const std::string& xml) {
    for (const std::string_view rule : kRules) {
        const Outcome got = RunRule(rule, xml);
        EXPECT_TRUE(got.Passed) << name << ": " << rule << " failed with " << got.ReasonCode;
    }
}

TEST(LineAndMarkerRules, BaseInvoicePasses) { ExpectAllPass("base invoice", BaseInvoice()); }

TEST(LineAndMarkerRules, OfficialExamplesPass) {
    // The whole array is passed as an iterator range, so the examples are checked against exactly
    // the same rules as the base invoice.
    ExpectPassOnOfficialExamples({std::begin(kRules), std::end(kRules)});
}

}  // namespace
}  // namespace valmoro::logic::testing
