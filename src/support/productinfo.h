#pragma once

#include <string>

// The product web site (CHECKWELL_SITE_URL from the build, overridden at run time
// by the environment variable of the same name, also when that is empty), without
// a trailing "/". Empty when the program has no site.
std::string ProductSiteURL();

// A build without a site has no version service and no web pages: its updates
// come with the distribution's packages.
bool HasProductSite();

// A page of the product site: ProductSiteURL() + path (which starts with "/").
std::string ProductPageURL(const std::string& pathAndQuery);
