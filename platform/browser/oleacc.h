// Handing an object across a window message: the answer to WM_HTML_GETOBJECT is an LRESULT
// made by LresultFromObject, which the asker turns back into the object.
#pragma once

#include "platform/win32/win32_types.h"

extern const IID IID_IHTMLDocument;   // {626FC520-A41E-11CF-A731-00A0C9082637}
extern const IID IID_IHTMLDocument2;  // {332C4425-26CB-11D0-B483-00C04FD90119}
extern const IID IID_IDispatch;       // {00020400-0000-0000-C000-000000000046}

// punk is an automation object of this layer (a Dispatch); it gains a reference that the
// LRESULT holds until ObjectFromLresult takes it. Unclaimed results expire after a while.
LRESULT WINAPI LresultFromObject(REFIID riid, WPARAM wParam, LPVOID punk);
// On S_OK *ppvObject holds the object with one reference that the caller owns (for
// AutomationObject::Adopt). A result can be claimed once; 0 or an unknown result gives E_FAIL,
// an interface the object does not have E_NOINTERFACE.
HRESULT WINAPI ObjectFromLresult(LRESULT lResult, REFIID riid, WPARAM wParam, void** ppvObject);
