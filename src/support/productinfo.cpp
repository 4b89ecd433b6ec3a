#include "support/productinfo.h"

#include "checkwell_version.h"

#include <cstdlib>

std::string ProductSiteURL() {
  // Set but empty, the variable takes the site away from a build that has one.
  const char* fromEnvironment = std::getenv("CHECKWELL_SITE_URL");
  std::string url = fromEnvironment != nullptr ? fromEnvironment : CHECKWELL_SITE_URL;
  while (!url.empty() && url.back() == '/') url.pop_back();
  return url;
}

std::string ProductPageURL(const std::string& pathAndQuery) {
  return ProductSiteURL() + pathAndQuery;
}

bool HasProductSite() {
  return !ProductSiteURL().empty();
}
