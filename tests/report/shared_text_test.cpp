// Shared texts: a copy refers to the same characters, assigning replaces only
// the one copy, and the pool makes equal texts (from any thread) one copy.
#include "report/shared_text.hpp"

#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <vector>

namespace valmoro::report {
namespace {

TEST(SharedText, ReadsLikeAStringAndAssigningChangesOnlyThatCopy) {
    SharedText quote = std::string("Faktura zawiera numer");
    SharedText copy = quote;
    EXPECT_TRUE(copy.sharesWith(quote));
    copy = "inny tekst";
    EXPECT_EQ(quote, "Faktura zawiera numer");
    EXPECT_EQ(copy.str(), "inny tekst");
    EXPECT_EQ("Reguła: " + quote, "Reguła: Faktura zawiera numer");

    const SharedText empty;
    EXPECT_TRUE(empty.empty());
    EXPECT_EQ(empty.str(), "");
    EXPECT_FALSE(empty.sharesWith(SharedText()));  // nothing to share
    EXPECT_TRUE(SharedText(std::string()).empty());
}

TEST(TextPool, EqualTextsFromManyThreadsEndAsOneCopy) {
    TextPool pool;
    constexpr int kThreads = 8;
    std::vector<SharedText> texts(kThreads * 2);
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t) {
        threads.emplace_back([&pool, &texts, t] {
            // Built separately by every thread, as each file's findings are.
            texts[2 * t] = std::string("Numer faktury musi być unikalny");
            texts[2 * t + 1] = std::string("P_2='FZ/") + std::to_string(t % 2) + "'";
            pool.Share(texts[2 * t]);
            pool.ShareAll([&](auto share) { share(texts[2 * t + 1]); });
        });
    }
    for (std::thread& th : threads) th.join();
    for (int t = 1; t < kThreads; ++t) {
        EXPECT_TRUE(texts[2 * t].sharesWith(texts[0]));
        EXPECT_TRUE(texts[2 * t + 1].sharesWith(texts[t % 2 == 0 ? 1 : 3]));
    }
    EXPECT_FALSE(texts[1].sharesWith(texts[3]));  // different texts stay apart
    EXPECT_EQ(texts[3], "P_2='FZ/1'");

    pool.Clear();  // the texts keep their copy; later texts start a new one
    SharedText later = std::string("Numer faktury musi być unikalny");
    pool.Share(later);
    EXPECT_FALSE(later.sharesWith(texts[0]));
    EXPECT_EQ(texts[0], later);
}

// A thread remembers the copies it has shared, but only those of the pool it
// shares with now: another pool, or the same one after Clear, gives its own.
TEST(TextPool, ThreadsRememberOnlyTheCopiesOfTheCurrentPool) {
    TextPool first;
    SharedText a = std::string("Kod waluty");
    first.Share(a);
    SharedText again = std::string("Kod waluty");
    first.ShareAll([&](auto share) { share(again); });
    EXPECT_TRUE(again.sharesWith(a));

    TextPool second;
    SharedText b = std::string("Kod waluty");
    second.Share(b);
    EXPECT_FALSE(b.sharesWith(a));  // the second pool's own copy
    SharedText fromFirst = std::string("Kod waluty");
    first.Share(fromFirst);
    EXPECT_TRUE(fromFirst.sharesWith(a));  // back to the first: its copy, not the second's

    first.Clear();
    SharedText afterClear = std::string("Kod waluty");
    first.Share(afterClear);
    EXPECT_FALSE(afterClear.sharesWith(a));
    EXPECT_EQ(afterClear, a);
}

// A text that already is the pool's copy (a registry text copied into finding
// after finding) is known by its address and stays that copy; shared with
// another pool, the same copy becomes that pool's.
TEST(TextPool, APoolsOwnCopyStaysItselfThereAndBecomesTheOtherPoolsCopyElsewhere) {
    TextPool first;
    SharedText registryText = std::string("Data wystawienia faktury.");
    first.Share(registryText);  // the first of its characters: the pool's copy
    SharedText finding = registryText;
    first.ShareAll([&](auto share) { share(finding); });
    EXPECT_TRUE(finding.sharesWith(registryText));

    TextPool second;
    SharedText other = std::string("Data wystawienia faktury.");
    second.Share(other);
    SharedText copy = registryText;
    second.Share(copy);
    EXPECT_TRUE(copy.sharesWith(other));
    EXPECT_FALSE(copy.sharesWith(registryText));
}

}  // namespace
}  // namespace valmoro::report
