// The one table binding each enforceable single-file rule ID to its evaluator.
// One row per rule, sorted by rule ID (a test checks order, uniqueness and
// agreement with the registry). A row whose evaluator is nullptr is not bound
// yet: the rule is reported as unchecked (LOGIC_RULE_NOT_IMPLEMENTED).
//
// To bind a rule: include its family header below and put its evaluator in its
// row, e.g. {"KSEF-BUS-043", evaluateBUS043}. Keep each edit small: others edit
// this table too.
#include "logic/engine/rule_table.hpp"

#include <algorithm>

// Family headers (src/logic/rules/), one line each, sorted.
#include "logic/rules/attachments.hpp"
#include "logic/rules/buyer_present.hpp"
#include "logic/rules/currency.hpp"
#include "logic/rules/dates.hpp"
#include "logic/rules/kinds.hpp"
#include "logic/rules/lines.hpp"
#include "logic/rules/markers.hpp"
#include "logic/rules/parties.hpp"
#include "logic/rules/rate_buckets.hpp"
#include "logic/rules/text_hygiene.hpp"
#include "logic/rules/totals.hpp"

namespace valmoro::logic {

namespace {

constexpr RuleBinding kRuleTable[] = {
    {"KSEF-BUS-003", evaluateBUS003},  // currency
    {"KSEF-BUS-004", evaluateBUS004},  // currency
    {"KSEF-BUS-005", evaluateBUS005},  // currency
    {"KSEF-BUS-006", evaluateBUS006},  // currency
    {"KSEF-BUS-007", evaluateBUS007},  // currency
    {"KSEF-BUS-008", evaluateBUS008},  // currency
    {"KSEF-BUS-010", evaluateBUS010},  // kind and corrections
    {"KSEF-BUS-011", evaluateBUS011},  // kind and corrections
    {"KSEF-BUS-012", evaluateBUS012},  // kind and corrections
    {"KSEF-BUS-020", evaluateBUS020},  // kind and corrections
    {"KSEF-BUS-021", evaluateBUS021},  // kind and corrections
    {"KSEF-BUS-029", evaluateBUS029},  // kind and corrections
    {"KSEF-BUS-030", evaluateBUS030},  // dates
    {"KSEF-BUS-031", evaluateBUS031},  // dates
    {"KSEF-BUS-032", evaluateBUS032},  // dates
    {"KSEF-BUS-040", evaluateBUS040},  // totals
    {"KSEF-BUS-041", evaluateBUS041},  // totals
    {"KSEF-BUS-042", evaluateBUS042},  // totals
    {"KSEF-BUS-043", evaluateBUS043},  // totals
    {"KSEF-BUS-044", evaluateBUS044},  // totals
    {"KSEF-BUS-045", evaluateBUS045},  // markers
    {"KSEF-BUS-046", evaluateBUS046},  // markers
    {"KSEF-BUS-049", evaluateBUS049},  // markers
    {"KSEF-BUS-050", evaluateBUS050},  // markers
    {"KSEF-BUS-051", evaluateBUS051},  // markers
    {"KSEF-BUS-052", evaluateBUS052},  // markers
    {"KSEF-BUS-053", evaluateBUS053},  // markers
    {"KSEF-BUS-055", evaluateBUS055},  // currency
    {"KSEF-BUS-057", evaluateBUS057},  // markers
    {"KSEF-BUS-058", evaluateBUS058},  // attachments, GTU, orders, footer
    {"KSEF-BUS-059", evaluateBUS059},  // attachments, GTU, orders, footer
    {"KSEF-BUS-060", evaluateBUS060},  // parties
    {"KSEF-BUS-061", evaluateBUS061},  // parties
    {"KSEF-BUS-062", evaluateBUS062},  // parties
    {"KSEF-BUS-065", evaluateBUS065},  // parties
    {"KSEF-BUS-066", evaluateBUS066},  // rate buckets and lines
    {"KSEF-BUS-067", evaluateBUS067},  // rate buckets and lines
    {"KSEF-BUS-068", evaluateBUS068},  // rate buckets and lines
    {"KSEF-BUS-070", evaluateBUS070},  // rate buckets and lines
    {"KSEF-BUS-071", evaluateBUS071},  // rate buckets and lines
    {"KSEF-BUS-072", evaluateBUS072},  // rate buckets and lines
    {"KSEF-BUS-073", evaluateBUS073},  // markers
    {"KSEF-BUS-074", evaluateBUS074},  // markers
    {"KSEF-BUS-075", evaluateBUS075},  // markers
    {"KSEF-BUS-078", evaluateBUS078},  // parties
    {"KSEF-BUS-080", evaluateBUS080},  // rate buckets and lines
    {"KSEF-BUS-081", evaluateBUS081},  // rate buckets and lines
    {"KSEF-BUS-082", evaluateBUS082},  // rate buckets and lines
    {"KSEF-BUS-083", evaluateBUS083},  // rate buckets and lines
    {"KSEF-BUS-084", evaluateBUS084},  // rate buckets and lines
    {"KSEF-BUS-085", evaluateBUS085},  // rate buckets and lines
    {"KSEF-BUS-086", evaluateBUS086},  // rate buckets and lines
    {"KSEF-BUS-087", evaluateBUS087},  // rate buckets and lines
    {"KSEF-BUS-088", evaluateBUS088},  // rate buckets and lines
    {"KSEF-BUS-089", evaluateBUS089},  // rate buckets and lines
    {"KSEF-BUS-090", evaluateBUS090},  // rate buckets and lines
    {"KSEF-BUS-091", evaluateBUS091},  // rate buckets and lines
    {"KSEF-BUS-093", evaluateBUS093},  // parties
    {"KSEF-BUS-094", evaluateBUS094},  // parties
    {"KSEF-BUS-100", evaluateBUS100},  // totals
    {"KSEF-BUS-101", evaluateBUS101},  // totals
    {"KSEF-BUS-102", evaluateBUS102},  // totals
    {"KSEF-BUS-103", evaluateBUS103},  // totals
    {"KSEF-BUS-104", evaluateBUS104},  // totals
    {"KSEF-BUS-105", evaluateBUS105},  // totals
    {"KSEF-BUS-106", evaluateBUS106},  // totals
    {"KSEF-BUS-107", evaluateBUS107},  // totals
    {"KSEF-BUS-108", evaluateBUS108},  // totals
    {"KSEF-BUS-109", evaluateBUS109},  // rate buckets and lines
    {"KSEF-BUS-110", evaluateBUS110},  // totals
    {"KSEF-BUS-114", evaluateBUS114},  // currency
    {"KSEF-BUS-115", evaluateBUS115},  // dates
    {"KSEF-BUS-120", evaluateBUS120},  // parties
    {"KSEF-BUS-121", evaluateBUS121},  // parties
    {"KSEF-BUS-122", evaluateBUS122},  // parties
    {"KSEF-BUS-124", evaluateBUS124},  // parties
    {"KSEF-BUS-125", evaluateBUS125},  // rate buckets and lines
    {"KSEF-BUS-126", evaluateBUS126},  // buyer present
    {"KSEF-BUS-127", evaluateBUS127},  // markers
    {"KSEF-BUS-128", evaluateBUS128},  // parties
    {"KSEF-BUS-129", evaluateBUS129},  // parties
    {"KSEF-BUS-130", evaluateBUS130},  // currency
    {"KSEF-BUS-131", evaluateBUS131},  // kind and corrections
    {"KSEF-BUS-133", evaluateBUS133},  // kind and corrections
    {"KSEF-BUS-135", evaluateBUS135},  // kind and corrections
    {"KSEF-BUS-136", evaluateBUS136},  // kind and corrections
    {"KSEF-BUS-139", evaluateBUS139},  // rate buckets and lines
    {"KSEF-BUS-140", evaluateBUS140},  // rate buckets and lines
    {"KSEF-BUS-151", evaluateBUS151},  // markers
    {"KSEF-BUS-152", evaluateBUS152},  // markers
    {"KSEF-BUS-153", evaluateBUS153},  // markers
    {"KSEF-BUS-154", evaluateBUS154},  // markers
    {"KSEF-BUS-155", evaluateBUS155},  // parties
    {"KSEF-BUS-156", evaluateBUS156},  // parties
    {"KSEF-BUS-157", evaluateBUS157},  // attachments, GTU, orders, footer
    {"KSEF-BUS-158", evaluateBUS158},  // attachments, GTU, orders, footer
    {"KSEF-BUS-159", evaluateBUS159},  // attachments, GTU, orders, footer
    {"KSEF-BUS-163", evaluateBUS163},  // text hygiene
    {"KSEF-BUS-167", evaluateBUS167},  // rate buckets and lines
    {"KSEF-BUS-168", evaluateBUS168},  // dates
    {"KSEF-BUS-169", evaluateBUS169},  // dates
    {"KSEF-BUS-170", evaluateBUS170},  // currency
    {"KSEF-BUS-172", evaluateBUS172},  // totals
    {"KSEF-BUS-173", evaluateBUS173},  // totals
    {"KSEF-BUS-174", evaluateBUS174},  // totals
    {"KSEF-BUS-175", evaluateBUS175},  // totals
    {"KSEF-BUS-176", evaluateBUS176},  // totals
    {"KSEF-BUS-177", evaluateBUS177},  // totals
    {"KSEF-BUS-185", evaluateBUS185},  // parties
    {"KSEF-BUS-189", evaluateBUS189},  // attachments, GTU, orders, footer
    {"KSEF-BUS-190", evaluateBUS190},  // text hygiene
    {"KSEF-BUS-191", evaluateBUS191},  // text hygiene
    {"KSEF-BUS-192", evaluateBUS192},  // text hygiene
    {"KSEF-BUS-193", evaluateBUS193},  // dates
    {"KSEF-BUS-194", evaluateBUS194},  // dates
    {"KSEF-BUS-195", evaluateBUS195},  // rate buckets and lines
    {"KSEF-BUS-197", evaluateBUS197},  // dates
    {"KSEF-BUS-198", evaluateBUS198},  // dates
    {"KSEF-BUS-199", evaluateBUS199},  // parties
    {"KSEF-BUS-200", evaluateBUS200},  // currency
    {"KSEF-BUS-201", evaluateBUS201},  // text hygiene
    {"KSEF-BUS-202", evaluateBUS202},  // text hygiene
    {"KSEF-BUS-210", evaluateBUS210},  // kind and corrections
    {"KSEF-BUS-211", evaluateBUS211},  // kind and corrections
};

}  // namespace

std::span<const RuleBinding> RuleTable() { return kRuleTable; }

Evaluator FindEvaluator(std::string_view ruleID) {
    const auto it = std::lower_bound(std::begin(kRuleTable), std::end(kRuleTable), ruleID,
                                     [](const RuleBinding& row, std::string_view id) { return row.RuleID < id; });
    if (it == std::end(kRuleTable) || it->RuleID != ruleID) return nullptr;
    return it->Evaluate;
}

}  // namespace valmoro::logic
