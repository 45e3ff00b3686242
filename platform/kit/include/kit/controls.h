#pragma once
// The kit's controls. Every constructor takes character cells; the
// (name, file, object) form is the create-function form the storage uses.
// Texts are ISO 8859-1 ("&x" marks a hot key, "&&" shows "&"), or code page
// 437 when the object has WOF_CODE_PAGE_437. REQ_GET_TEXT returns the
// object's own buffer; REQ_SET_TEXT copies (cut to the maximum length) and redraws.

#include "kit/button.h"
#include "kit/fields.h"
#include "kit/lists.h"
#include "kit/menu.h"
#include "kit/support_objects.h"
