// File references (FSSpec) and colon paths: the File Manager calls that make
// a reference from a path and work on files and folders by reference, the
// catalogue request that names a folder by its ID, and the mapping between
// colon paths and POSIX paths.
//
// Colon paths: the one volume is the POSIX root and its name is a setting
// (kTBDefaultVolumeName, or $TESSIVAR_VOLUME, or TBSetRootVolumeName), so
// "Macintosh HD:home:ann:Run.txt" is /home/ann/Run.txt. A path that holds no
// colon, or begins with one, is relative to the given folder (folder ID 0:
// the process's working folder); each further colon in a row goes up one
// folder ("::x" is ../x); a path ending in ':' names a folder. Inside a name
// '/' stands for the ':' of a POSIX name, as on Mac OS X. A volume name other
// than the root's is no volume (nsvErr), and the names "." and ".." are
// refused (bdNamErr), so a path never means more than it says.
#pragma once

#include <cstddef>

#include "toolbox/core/MacTypes.h"

// The parent ID given for the root folder itself.
constexpr long fsRtParID = 1;
constexpr const char kTBDefaultVolumeName[] = "Macintosh HD";
// In ioFlAttrib: the catalogue entry is a folder.
constexpr int8_t kioFlAttribDirMask = 0x10;

// The fields of a catalogue request that this File Manager answers.
struct CInfoPBRec {
  OSErr ioResult;
  StringPtr ioNamePtr;  // receives the folder's name (the volume's for the root); may be null
  int16_t ioVRefNum;
  int16_t ioFDirIndex;  // only -1 is served: the folder ioDrDirID itself
  int8_t ioFlAttrib;
  long ioDrDirID;  // in: the folder asked for (0: the working folder); out: its ID
  long ioDrParID;  // out: its parent's ID, fsRtParID for the root
};

extern "C" {

// Resolves a colon path against the folder vRefNum/dirID. noErr when the
// file or folder exists, fnfErr when only its last name does not (the
// reference is still good for creating it), dirNFErr when a folder on the
// way is missing, nsvErr for another volume, bdNamErr for a name refused.
// The path naming the volume alone gives the root: parent fsRtParID, the
// volume's name. An empty path names the folder vRefNum/dirID itself.
OSErr FSMakeFSSpec(int16_t vRefNum, long dirID, ConstStr255Param fileName, FSSpec* fileRef);

OSErr FSpOpenDF(const FSSpec* fileRef, int8_t permission, int16_t* refNum);
OSErr FSpCreate(const FSSpec* fileRef, OSType creator, OSType fileType, int16_t scriptTag);
OSErr FSpDelete(const FSSpec* fileRef);
// dupFNErr when anything of that name exists; the new folder's ID goes to
// createdDirID when that is not null.
OSErr FSpDirCreate(const FSSpec* fileRef, int16_t scriptTag, long* createdDirID);

// Catalogue information of the folder pb->ioDrDirID (with ioFDirIndex -1):
// its name, its own ID and its parent's. dirNFErr for an ID never handed
// out, fnfErr for a folder that is gone, paramErr for any other index.
OSErr PBGetCatInfoSync(CInfoPBRec* pb);

// The root volume's name. False (and no change) for an empty name, one
// longer than 255 bytes or one holding ':'; null goes back to
// $TESSIVAR_VOLUME or, without it, kTBDefaultVolumeName.
bool TBSetRootVolumeName(const char* name);
const char* TBRootVolumeName(void);

// Path mapping without touching the disk. A relative POSIX path is taken
// from the working folder; the colon path has a trailing ':' when the POSIX
// path ends in '/' (or is the root). False when the result does not fit or
// the colon path cannot be mapped (another volume, a refused name).
bool TBColonPathFromPOSIX(const char* posixPath, char* colonPath, size_t size);
bool TBPOSIXPathFromColon(const char* colonPath, char* posixPath, size_t size);

// The reference of a file named by a POSIX path (relative paths from the
// working folder), for hosts that hand the plug-in a document's file.
// bdNamErr for the root or a name longer than 255 bytes.
OSErr TBFSSpecForPOSIXPath(const char* posixPath, FSSpec* fileRef);

}  // extern "C"
