// The HTML run log: the page "index.html" in a folder derived from the log
// path (string entry 2 of the run record), opened by a run's first entry and
// closed by the run driver, and the escaped entries written to it.
#pragma once

#include "harness/record/ImageInfo.h"

// The reference number of the open page; 0 while it is closed.
extern int16_t HTMLlogfref;

// Opens the page for appending unless it is open already: the folder and a
// page with its head are made when the page does not exist, and the run's
// text goes over the closing lines the last run left. 0 when the page is open
// on return; -43 with no log path; otherwise the File Manager's code.
int32_t _OpenAndAppendIndexHTML(ImageInfo* info);
// Writes "<hr>" and the closing lines and closes the page, if it is open.
void _CloseIndexHTML(void);

// Each entry opens the page first and returns its code when that fails;
// otherwise the result of the entry's last write. Texts are Mac Roman and are
// escaped for HTML into at most 255 bytes; a null label or suffix is empty.
int32_t LogCString(ImageInfo* info, const char* text);
int32_t LogText(ImageInfo* info, ConstStr255Param text);
// Label, number and line end, then the suffix on a line of its own.
int32_t LogLabelVal(ImageInfo* info, ConstStr255Param label, int32_t value, ConstStr255Param suffix);
// Label, number and suffix on one line.
int32_t LogLabelReal(ImageInfo* info, ConstStr255Param label, float value, ConstStr255Param suffix);
