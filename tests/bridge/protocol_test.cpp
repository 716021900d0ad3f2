#include "bridge/protocol.h"

#include <gtest/gtest.h>

namespace corvane::bridge {
namespace {

// Replies are JSON: a failure is a plain string, a flag a real boolean.
TEST(Protocol, ReplyEncoding) {
  EXPECT_EQ(encode_reply(Json(true)), R"({"ok":true})");
  EXPECT_EQ(encode_reply(Json(nullptr)), R"({"ok":null})");
  EXPECT_EQ(encode_reply(Json("/home/me/app.bin")), R"({"ok":"/home/me/app.bin"})");
  EXPECT_EQ(encode_reply(fail("Not allowed \"x\"")), R"({"err":"Not allowed \"x\""})");
  // Invalid UTF-8 in a body's text must not throw while encoding.
  EXPECT_EQ(encode_reply(fail("bad \xFF byte")), "{\"err\":\"bad \xEF\xBF\xBD byte\"}");
}

TEST(Protocol, EventScriptQuotesItsInput) {
  EXPECT_EQ(emit_script("x\");alert(1);//", Json("</script>")),
            R"(window.__CORVANE__&&window.__CORVANE__.__deliver([["x\");alert(1);//",["</script>"]]]);)");
}

}  // namespace
}  // namespace corvane::bridge
