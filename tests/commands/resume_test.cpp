// The resume decisions: partial names, the side record, the range request and
// whether an answer continues the bytes on disk.
#include "commands/resume.h"

#include <gtest/gtest.h>

namespace corvane::commands::resume {
namespace {

// Sixty-four lower-case hex digits, the form a SHA-256 digest takes. It contains letters as well
// as digits, so changing its case really gives a different string.
const std::string kDigest = "9f86d081884c7d659a2feaa0c55ad015a3bf4f1b2b0b822cd15d6c15b0f00a08";

TEST(Resume, PartialNamesAreStablePerFileAndDigest) {
  const auto names = partial_names("notes-1.2.exe", kDigest);
  // Only the length is compared, so the digits in the sample are arbitrary: 9 characters of
  // prefix, 16 hex digits and 8 of suffix make 33.
  EXPECT_EQ(names.data.size(), std::string(".corvane-0123456789abcdef.partial").size());
  EXPECT_EQ(names.record, names.data + ".json");
  EXPECT_EQ(partial_names("notes-1.2.exe", kDigest).data, names.data);
  // The digest is compared without regard to case, as the final check is.
  std::string upper = kDigest;
  // toupper is undefined for negative values other than EOF, and char may be signed, hence the
  // cast on the way in.
  for (char& c : upper) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  EXPECT_EQ(partial_names("notes-1.2.exe", upper).data, names.data);
  // File name and digest each change the result on their own. A new release, or new content under
  // an old name, therefore never picks up bytes kept for something else.
  EXPECT_NE(partial_names("notes-1.3.exe", kDigest).data, names.data);
  EXPECT_NE(partial_names("notes-1.2.exe", std::string(64, 'a')).data, names.data);
}

TEST(Resume, OnlyTheLaunchersOwnPartialNamesAreRecognised) {
  const auto names = partial_names("notes-1.2.exe", kDigest);
  EXPECT_TRUE(is_partial_name(names.data));
  EXPECT_TRUE(is_partial_name(names.record));
  // Near misses, each off the accepted form: a shortened suffix, upper-case digits, 15 digits
  // instead of 16, no leading dot, and text after the record's ending. A finished download and a
  // staged ".part" file are refused as well.
  for (const char* other :
       {".corvane-0123456789abcdef.part", ".corvane-0123456789ABCDEF.partial",
        ".corvane-0123456789abcde.partial", "corvane-0123456789abcdef.partial",
        ".corvane-0123456789abcdef.partial.json.x", "notes-1.2.exe", ".0123456789abcdef.part"})
    EXPECT_FALSE(is_partial_name(other)) << other;
}

TEST(Resume, RecordsReadBackAndRefuseWhatCannotBeTrusted) {
  // The validator keeps its own quotes, so the round trip also shows that they are escaped in the
  // record and restored on reading.
  const PartialRecord record{"http://127.0.0.1:1/f", "\"abc\"", kDigest, "f.exe", 1000, 400};
  const auto back = parse_record(record_text(record));
  ASSERT_TRUE(back) << back.error();
  EXPECT_EQ(back->url, record.url);
  EXPECT_EQ(back->validator, record.validator);
  EXPECT_EQ(back->sha256, record.sha256);
  EXPECT_EQ(back->file_name, record.file_name);
  EXPECT_EQ(back->total, 1000u);
  EXPECT_EQ(back->bytes, 400u);

  // Besides broken JSON, a record is refused when a field is missing or has the wrong type, when a
  // size is negative, and when it claims more bytes than the file has, as 11 of 10 does.
  for (const char* bad : {"", "[]", "{\"url\":\"u\"}", "{not json",
                          R"({"url":"u","validator":"","sha256":"s","fileName":"f","total":-1,"bytes":0})",
                          R"({"url":"u","validator":"","sha256":"s","fileName":"f","total":10,"bytes":11})",
                          R"({"url":1,"validator":"","sha256":"s","fileName":"f","total":10,"bytes":1})"})
    EXPECT_FALSE(parse_record(bad)) << bad;
}

TEST(Resume, TheValidatorIsAStrongETagElseLastModified) {
  const std::string date = "Wed, 21 Oct 2015 07:28:00 GMT";
  EXPECT_EQ(validator_of("\"v1\"", date), "\"v1\"");
  // A weak ETag promises only equivalent content, not identical bytes, so it cannot vouch for
  // joining two halves of a file. The date is used instead.
  EXPECT_EQ(validator_of("W/\"v1\"", date), date);
  // An ETag without quotes is malformed and counts as absent. With no date to fall back on, the
  // validator is the empty string, which means there is none.
  EXPECT_EQ(validator_of("v1", std::nullopt), "");
  EXPECT_EQ(validator_of(std::nullopt, std::nullopt), "");
}

TEST(Resume, TheRangeRequestCarriesTheValidatorWhenThereIsOne) {
  const auto with = range_headers(4096, "\"v1\"");
  // A fatal check, because the lines below index both headers.
  ASSERT_EQ(with.size(), 2u);
  EXPECT_EQ(with[0].name, "Range");
  // Byte positions count from zero, so with 4096 bytes kept the first missing one is number 4096.
  // The open end asks for everything after it.
  EXPECT_EQ(with[0].value, "bytes=4096-");
  EXPECT_EQ(with[1].name, "If-Range");
  EXPECT_EQ(with[1].value, "\"v1\"");
  // An empty validator leaves If-Range out altogether instead of sending it without a value.
  EXPECT_EQ(range_headers(1, "").size(), 1u);
}

TEST(Resume, ContentRangeIsReadStrictly) {
  struct Case {
    const char* text;
    std::optional<ContentRange> expected;
  };
  // Both ends of a range are inclusive, so the last byte must lie below the total: 499 fits 1234
  // but not 499. The largest 64-bit total is accepted, while an end one past the 64-bit range is
  // refused, not wrapped to 0. A total of "*" is valid and reads as unknown.
  const Case cases[] = {
      {"bytes 0-499/1234", ContentRange{0, 499, 1234}},
      {"Bytes 500-1233/1234", ContentRange{500, 1233, 1234}},
      {"bytes 5-9/*", ContentRange{5, 9, std::nullopt}},
      {"bytes 18446744073709551614-18446744073709551614/18446744073709551615",
       ContentRange{18446744073709551614u, 18446744073709551614u, 18446744073709551615u}},
      {"bytes 0-499/499", std::nullopt},
      {"bytes 9-5/100", std::nullopt},
      {"bytes */1234", std::nullopt},
      {"bytes 0-18446744073709551616/*", std::nullopt},
      {"bytes -1-5/10", std::nullopt},
      {"bytes 1 -5/10", std::nullopt},
      {"items 0-4/10", std::nullopt},
      {"bytes 0-4/", std::nullopt},
      {"", std::nullopt},
  };
  for (const auto& [text, expected] : cases) {
    const auto got = parse_content_range(text);
    // Fatal, so that past the next line both optionals are known to hold a value and can be
    // dereferenced.
    ASSERT_EQ(got.has_value(), expected.has_value()) << text;
    if (!got) continue;
    EXPECT_EQ(got->first, expected->first) << text;
    EXPECT_EQ(got->last, expected->last) << text;
    EXPECT_EQ(got->total, expected->total) << text;
  }
}

TEST(Resume, OnlyAnAnswerThatContinuesTheBytesOnDiskIsResumed) {
  using O = std::optional<std::string>;
  using L = std::optional<std::uint64_t>;
  struct Case {
    int status;
    O content_range;
    L content_length;
    // The size known from the record, 0 when it is unknown.
    std::uint64_t known_total;
    Answer answer;
    // The size the verdict should report, again 0 when nothing gives one.
    std::uint64_t total;
  };
  // Every case asks for the rest from byte 400.
  const Case cases[] = {
      {206, "bytes 400-999/1000", 600, 1000, Answer::Continue, 1000},
      {206, "bytes 400-999/1000", std::nullopt, 0, Answer::Continue, 1000},
      {206, "bytes 400-999/*", 600, 1000, Answer::Continue, 1000},
      {206, "bytes 400-999/*", std::nullopt, 0, Answer::Continue, 0},
      // The server ignored the range or the validator changed: the whole file, this body.
      {200, std::nullopt, 2000, 1000, Answer::Whole, 2000},
      {200, std::nullopt, std::nullopt, 1000, Answer::Whole, 0},
      {203, "bytes 400-999/1000", 1000, 1000, Answer::Whole, 1000},
      // A 206 that would not continue the file on disk.
      {206, "bytes 0-999/1000", 1000, 1000, Answer::Refused, 1000},
      {206, "bytes 401-999/1000", 599, 1000, Answer::Refused, 1000},
      {206, "bytes 400-499/1000", 100, 1000, Answer::Refused, 1000},
      {206, "bytes 400-1199/1200", 800, 1000, Answer::Refused, 1000},
      {206, "bytes 400-999/1000", 700, 1000, Answer::Refused, 1000},
      {206, std::nullopt, 600, 1000, Answer::Refused, 1000},
      {206, "bytes 400-999", 600, 1000, Answer::Refused, 1000},
      {416, "bytes */1000", std::nullopt, 1000, Answer::Refused, 1000},
  };
  for (const auto& c : cases) {
    // Bytes 400 to 999 are 600 bytes, so a length of 600 or none at all agrees and 700 is refused.
    // The range 401-999 with length 599 is consistent in itself but would leave byte 400 missing.
    // A 203 gives the whole file even with a Content-Range, because only a 206 can continue.
    // Refused rows hand back the known total unchanged.
    const auto verdict = judge_answer(c.status, c.content_range, c.content_length, 400, c.known_total);
    const std::string label = std::to_string(c.status) + " " + c.content_range.value_or("-");
    EXPECT_EQ(verdict.answer, c.answer) << label;
    EXPECT_EQ(verdict.total, c.total) << label;
  }
  // A 416 to a range at the end: the kept 1000 bytes are the whole file,
  // unless the server or the record names another size.
  const Case at_end[] = {
      {416, "bytes */1000", std::nullopt, 1000, Answer::Complete, 1000},
      {416, "bytes */1000", std::nullopt, 0, Answer::Complete, 1000},
      {416, std::nullopt, std::nullopt, 1000, Answer::Complete, 1000},
      {416, std::nullopt, std::nullopt, 0, Answer::Refused, 0},
      {416, "bytes */1200", std::nullopt, 0, Answer::Refused, 0},
      {416, "bytes */1000", std::nullopt, 1200, Answer::Refused, 1200},
  };
  for (const auto& c : at_end) {
    const auto verdict = judge_answer(c.status, c.content_range, c.content_length, 1000, c.known_total);
    const std::string label = c.content_range.value_or("-") + " of " + std::to_string(c.known_total);
    EXPECT_EQ(verdict.answer, c.answer) << label;
    EXPECT_EQ(verdict.total, c.total) << label;
  }
}

}  // namespace
}  // namespace corvane::commands::resume
