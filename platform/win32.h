// The one way the tool includes the Windows headers: strict handles, lean headers, the wide (UTF-16) functions.
#pragma once

#ifndef STRICT
#define STRICT
#endif
#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
// Every name without its A or W, such as RT_RCDATA or the windowsx.h forwarders, takes the wide form: the ANSI one
// would hand Windows the system's code page, which cannot spell every text and folder name of the tool's users.
#ifndef UNICODE
#define UNICODE
#endif
#ifndef _UNICODE
#define _UNICODE
#endif
#include <windows.h>
