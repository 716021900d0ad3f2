#pragma once
// WebView2.h includes "EventToken.h" by its Windows SDK spelling; MinGW-w64
// ships the same declarations as <eventtoken.h>, and Linux file names are
// case-sensitive.
#include <eventtoken.h>
