// Tracked memory blocks (totals, limit, misuse detection) and dynamic
// storage (rounding, growth, offsets, bounds).
#include "system/memory.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <string>

#include "system/profile.h"

namespace zmt::sys {
namespace {

using ::testing::ExitedWithCode;

// Checks an allocator that counts its blocks, and the growable storage whose memory counts as
// permanent. The call that makes a block decides whether it is permanent or temporary, and the
// totals, the limit and the misuse checks depend on that kind. Totals are compared as absolute
// figures, so these tests rely on no tracked block being live when they start. Misuse ends the
// process, so it runs in the child process of a death test.
TEST(Memory, TotalsFollowTheKindOfBlock) {
  void* temporary = Wmalloc(100);
  void* permanent = Wmallocp(40);
  ASSERT_NE(temporary, nullptr);
  ASSERT_NE(permanent, nullptr);
  EXPECT_EQ(permanent_memory(), 40u);
  EXPECT_EQ(overall_memory(), 140u);
  EXPECT_EQ(Wfree(temporary), 0);
  EXPECT_EQ(permanent_memory(), 40u);
  EXPECT_EQ(overall_memory(), 40u);
  // Growing replaces 40 by 64 in the total instead of adding to it. The block may move, so the
  // returned pointer takes the place of the old one.
  permanent = Wreallocp(permanent, 64);
  EXPECT_EQ(permanent_memory(), 64u);
  EXPECT_EQ(Wfree(permanent), 0);
  EXPECT_EQ(permanent_memory(), 0u);
  EXPECT_EQ(overall_memory(), 0u);
}

TEST(Memory, ResizeKeepsContentsAndNullStartsABlock) {
  // With a null pointer the call acts as an allocation; the 6 bytes hold "hello" and its NUL.
  auto* text = static_cast<char*>(Wrealloc(nullptr, 6));
  std::memcpy(text, "hello", 6);
  text = static_cast<char*>(Wrealloc(text, 4096));
  EXPECT_STREQ(text, "hello");
  Wfree(text);
  void* permanent = Wreallocp(nullptr, 8);
  EXPECT_EQ(permanent_memory(), 8u);
  Wfree(permanent);
}

TEST(Memory, LimitAppliesAbove1024Bytes) {
  set_memory_limit(2000);
  void* small = Wmallocp(1024);  // never tested, even beyond the limit later
  ASSERT_NE(small, nullptr);
  EXPECT_EQ(Wmallocp(1025), nullptr);  // 1024 + 1025 is not below 2000
  void* fits = Wmallocp(1024);
  ASSERT_NE(fits, nullptr);
  // 1100 bytes is past the untested size, and 76 more on top of the 2048 in use exceeds 2000. The
  // refused block stays valid and is freed below.
  EXPECT_EQ(Wreallocp(fits, 1100), nullptr);  // the increase does not fit
  // The rest is signed: blocks of up to 1024 bytes can take it below zero, here to -48.
  EXPECT_EQ(memory_rest(), 2000 - 2048);
  Wfree(small);
  Wfree(fits);
  void* large = Wmalloc(1 << 20);  // temporary blocks are not limited
  EXPECT_NE(large, nullptr);
  Wfree(large);
}

TEST(Memory, UsageText) {
  void* block = Wmallocp(12);
  void* temporary = Wmalloc(8);
  std::string text;
  // Permanent bytes come first, then the overall total of 12 + 8. Just the start is compared,
  // because the rest depends on the machine.
  EXPECT_EQ(memory_usage_text(text).rfind("data base memory : 12/20, rest : ", 0), 0u);
  Wfree(block);
  Wfree(temporary);
}

TEST(Memory, LimitIsSeventyPercentOfWhatTheSystemReports) {
  const std::uint64_t available = probe_memory();
  ASSERT_GT(available, 0u);
  const std::uint64_t limit = memory_limit();
  EXPECT_NEAR(static_cast<double>(limit), 0.7 * static_cast<double>(available),
              0.01 * static_cast<double>(available));
}

// The variable caps the limit; unset, empty or above what the system gives
// it changes nothing.
TEST(Memory, VariableCapsTheLimit) {
  const double seventy_percent = 0.7 * static_cast<double>(probe_memory());
  // Makes sure that the caps of 2 and 3 megabytes used below really are lower than the limit
  // without a cap.
  ASSERT_GT(seventy_percent, 4.0 * (1 << 20));
  struct Case {
    const char* value;  // null: unset
    bool capped;
  };
  for (const Case& c : {Case{"2", true}, Case{"3", true}, Case{nullptr, false}, Case{"", false},
                        Case{"1000000000000", false}}) {
    SCOPED_TRACE(c.value == nullptr ? "unset" : c.value);
    // The limit must be worked out again for the new value of the variable, not carried over from
    // the previous case.
    reset_memory();
    if (c.value == nullptr) {
      ::unsetenv(memory_cap_variable);
    } else {
      ::setenv(memory_cap_variable, c.value, 1);
    }
    if (c.capped) {
      // Megabytes become bytes by a shift of 20: "2" gives 2097152. One byte more is refused.
      EXPECT_EQ(memory_limit(), std::stoull(c.value) << 20);
      EXPECT_EQ(Wmallocp((std::stoull(c.value) << 20) + 1), nullptr);
    } else {
      EXPECT_NEAR(static_cast<double>(memory_limit()), seventy_percent, 0.01 * seventy_percent);
    }
  }
  ::unsetenv(memory_cap_variable);
}

TEST(MemoryDeath, CapThatIsNoWholeNumberOfMegabytesIsFatal) {
  // Signs, units, leading blanks and fractions are refused, and so is zero. The last value does
  // not fit in 64 bits.
  for (const char* value : {"abc", "0", "-5", "12MB", " 12", "1.5", "99999999999999999999"}) {
    SCOPED_TRACE(value);
    reset_memory();
    ::setenv(memory_cap_variable, value, 1);
    EXPECT_EXIT(memory_limit(), ExitedWithCode(255),
                "The variable ZMTMEMLIMIT must be a whole number of megabytes above 0, not '" +
                    std::string(value) + "'");
  }
  ::unsetenv(memory_cap_variable);
}

TEST(MemoryDeath, MisuseIsFatal) {
  struct Case {
    const char* what;
    void (*misuse)();
    // A regular expression looked for in the standard error of the child, hence the escaped
    // parentheses in one of them.
    const char* message;
  };
  // The lambdas capture nothing, so they convert to the plain function pointers of Case.
  const Case cases[] = {
      {"double free",
       [] {
         void* p = Wmalloc(8);
         Wfree(p);
         Wfree(p);
       },
       "Trying to free previously freed memory"},
      {"foreign pointer",
       [] {
         static int x;
         Wfree(&x);
       },
       "Trying to free not allocated or corrupted memory"},
      {"realloc of a permanent block", [] { Wrealloc(Wmallocp(8), 16); },
       "Trying to realloc \\(tmp\\) permanently allocated memory"},
      {"reallocp of a temporary block",
       [] {
         Wmalloc(8);
         Wreallocp(Wmalloc(8), 16);
       },
       "Trying to reallocp temporary allocated memory#2"},
      {"reallocp of a freed block",
       [] {
         void* p = Wmallocp(8);
         Wfree(p);
         Wreallocp(p, 16);
       },
       "Trying to reallocp previously freed memory #1"},
      {"realloc of a freed block",
       [] {
         void* p = Wmalloc(8);
         Wfree(p);
         Wrealloc(p, 16);
       },
       "Trying to realloc previously freed memory"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EXIT(c.misuse(), ExitedWithCode(255), c.message);
  }
}

TEST(Memory, TemporaryFailureTextFollowsProfile) {
#ifdef __SANITIZE_ADDRESS__
  GTEST_SKIP() << "the address sanitizer stops at a request it cannot grant";
#endif
  testing::internal::CaptureStderr();
  // Half the address range cannot be granted, so the failure path runs without using up real
  // memory.
  EXPECT_EQ(Wmalloc(SIZE_MAX / 2), nullptr);
  EXPECT_EQ(testing::internal::GetCapturedStderr(),
            "Wmalloc(" + std::to_string(SIZE_MAX / 2) + ") : No more memory !\n");
  // Under this profile the message leaves out the requested size.
  select_profile(ProgramId::compmark);
  testing::internal::CaptureStderr();
  EXPECT_EQ(Wmalloc(SIZE_MAX / 2), nullptr);
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "Wmalloc: No more memory !\n");
}

TEST(DynamicStorage, ReservationsAreRoundedAndAddressed) {
  DynamicStorage* storage = dynamic_create(16);
  ASSERT_NE(storage, nullptr);
  EXPECT_EQ(dynamic_alloc(storage, 1), 0);
  EXPECT_EQ(dynamic_alloc(storage, 0), 4);  // nothing reserved: the used size
  // Sizes round up to multiples of 4: the 1 byte took 4, and these 5 take 8 from offset 4, which
  // makes 12 used.
  EXPECT_EQ(dynamic_alloc(storage, 5), 4);
  EXPECT_EQ(dynamic_used(storage), 12);
  // Ten letters and the NUL round up to 12, so 24 bytes are needed. The capacity grows by the
  // increment of 16 to 32.
  const std::int32_t text = dynamic_store_string(storage, "abcdefghij");  // grows past 16
  EXPECT_EQ(text, 12);
  EXPECT_EQ(dynamic_capacity(storage), 32);
  EXPECT_STREQ(static_cast<char*>(dynamic_address(storage, text)), "abcdefghij");
  EXPECT_EQ(dynamic_address(storage, -1), nullptr);
  testing::internal::CaptureStderr();
  // The used size is the first offset outside the reserved bytes, so it is already out of bounds.
  EXPECT_EQ(dynamic_address(storage, dynamic_used(storage)), nullptr);
  EXPECT_EQ(testing::internal::GetCapturedStderr(),
            "Dynamic storage: trying to access unallocated memory\n\n");
  dynamic_shrink(storage);
  EXPECT_EQ(dynamic_capacity(storage), 24);
  // Offsets stay valid when the block is resized, but addresses may not, so the address is asked
  // for again.
  EXPECT_STREQ(static_cast<char*>(dynamic_address(storage, text)), "abcdefghij");
  dynamic_destroy(storage);
  EXPECT_EQ(permanent_memory(), 0u);
}

TEST(DynamicStorage, RefusedGrowthIsReported) {
  DynamicStorage* storage = dynamic_create(512);
  set_memory_limit(1000);
  // The block grows one increment at a time: to 1024 bytes (never tested
  // against the limit), then 1536 is refused.
  testing::internal::CaptureStderr();
  EXPECT_EQ(dynamic_alloc(storage, 2000), -1);
  EXPECT_EQ(testing::internal::GetCapturedStderr(),
            "Dynamic storage: no more memory, could not expand from 1024 to 1536 bytes\n\n");
  // The refused reservation takes nothing, though the capacity keeps the step to 1024 that
  // succeeded before it.
  EXPECT_EQ(dynamic_used(storage), 0);
  EXPECT_EQ(dynamic_capacity(storage), 1024);
  dynamic_destroy(storage);
}

}  // namespace
}  // namespace zmt::sys
