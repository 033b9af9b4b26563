// Paths and files: colon-path strings turned into file references and back,
// and the files named by them opened, created, deleted and appended to.
#pragma once

#include "toolbox/core/MacTypes.h"

// A path is a zero-terminated colon path of at most 255 characters, volume
// first ("Disk:Logs:Run.txt"), or relative to the default folder when it
// holds no colon or begins with one. A null path stands for the reference
// (-1, 2, ""), whose answer from the File Manager is passed on.
constexpr int32_t kLongestPath = 255;

// The file reference for the path. A longer path than kLongestPath gives a
// reference that every File Manager call refuses (bdNamErr), rather than a
// cut one that could name another file.
int32_t CStringToFSSpec(const char* path, FSSpec* fileRef);

// Each returns the File Manager's code unchanged: 0, -43 when the file or a
// folder of the path does not exist, or another code.
int32_t FSOpenPath(const char* path, int16_t* refNum);
int32_t FSCreatePath(const char* path, OSType creator, OSType fileType);
int32_t FSDeletePath(const char* path);

// Opens the file for reading and writing with its mark at the end and counts
// its carriage returns (a line feed alone is no line end). The file stays
// open; the caller closes it.
int32_t FSOpenAndAppendPath(const char* path, int16_t* refNum, int32_t* lineCount);

// The full path of a file or folder, volume first, zero-terminated in a
// buffer of size bytes; a folder's path ends in ':'. A file name that does
// not fit is cut and ends in the ellipsis byte 0xC9.
void FSSpecToCString(const FSSpec* fileRef, char* path, int32_t size);
void PathFromDirID(int32_t dirID, int16_t vRefNum, char* path, int32_t size);
