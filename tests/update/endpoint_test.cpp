#include "update/endpoint.h"

#include <gtest/gtest.h>

namespace corvane::update {
namespace {

TEST(Endpoints, OnlyHttpsUnlessPlainHttpIsAllowed) {
  EXPECT_TRUE(validate_endpoints({"https://example.com/latest.json", "HTTPS://example.com/x"}, false));
  EXPECT_TRUE(validate_endpoints({}, false));  // the empty list is refused by each check instead
  EXPECT_TRUE(validate_endpoints({"http://127.0.0.1:8787/launcher/latest.json"}, true));
  for (const char* endpoint :
       {"http://example.com/latest.json", "httpsx://example.com/", "https//example.com",
        "ftp://example.com/latest.json", "example.com/latest.json"}) {
    auto result = validate_endpoints({"https://ok.example/", endpoint}, false);
    ASSERT_FALSE(result) << endpoint;
    EXPECT_EQ(result.error(), kInsecureEndpoint);
  }
  EXPECT_FALSE(validate_endpoints({"ftp://example.com/latest.json"}, true));
}

TEST(Endpoints, ReplacesPlaceholdersInBothForms) {
  const BuildIdentity identity{"linux", "x86_64", PackageKind::Deb};
  EXPECT_EQ(expand_endpoint("https://u.example/{{target}}/{{arch}}/{{current_version}}?k={{bundle_type}}",
                            "0.4.0", identity),
            "https://u.example/linux/x86_64/0.4.0?k=deb");
  EXPECT_EQ(expand_endpoint("https://u.example/%7B%7Btarget%7D%7D-%7B%7Barch%7D%7D/"
                            "%7B%7Bcurrent_version%7D%7D/%7B%7Bbundle_type%7D%7D/{{arch}}",
                            "0.4.0", {"windows", "x86_64", std::nullopt}),
            "https://u.example/windows-x86_64/0.4.0/unknown/x86_64");
  EXPECT_EQ(expand_endpoint("https://u.example/latest.json", "0.4.0", identity),
            "https://u.example/latest.json");
}

}  // namespace
}  // namespace corvane::update
