// The dialog helpers on top of the Dialog Manager: opening the threshold
// dialog as a movable modal dialog, its modal step with the host's event
// hook, and its item accessors.
#include "harness/dialog/DialogHelpers.h"

#include <cstring>

#include "toolbox/core/Gestalt.h"
#include "toolbox/core/Memory.h"
#include "toolbox/core/Resources.h"
#include "toolbox/core/TextUtils.h"

namespace {

constexpr OSType kVersionType = FourCC('v', 'e', 'r', 's');
constexpr int16_t kVersionID = 2;
constexpr OSType kTemplateType = FourCC('D', 'L', 'O', 'G');
constexpr OSType kWindowDefinitionType = FourCC('W', 'D', 'E', 'F');
constexpr int16_t kHostWindowDefinitionID = 128;
constexpr OSType kHostSignature = FourCC('8', 'B', 'I', 'M');
// System 7.0, from which on movable modal dialogs are the system's own; a
// 'vers' of that number asks for a plain modal dialog instead.
constexpr int32_t kSystem7 = 0x0700;
constexpr int16_t kCancelItem = 2;
// Dragging keeps the title bar this far inside the desktop.
constexpr int16_t kDragMargin = 4;
// Counts the fields up to the title plus the title's length byte, the least a template must hold
// before its fields are touched.
constexpr size_t kTemplateFixedSize = offsetof(DialogTemplate, title) + 1;

// Made by the first modal step and kept for all later ones.
ModalFilterUPP gDialogFilterUPP = nullptr;
// The record of the step that is running, so that the filter never takes a
// reference value that is no record for one.
ModalStepRecord* gCurrentStep = nullptr;

// itemDisable is a flag added to the type, so an enabled and a disabled text item differ in value
// and both have to be matched.
bool _IsTextItem(DialogItemType type) {
  return type == statText || type == editText || type == statText + itemDisable || type == editText + itemDisable;
}

}  // namespace

DialogPtr GetNewMooDialog(int16_t id, void* storage, WindowPtr behind) {
  int16_t kind = kMovableModalKind;
  Handle version = GetResource(kVersionType, kVersionID);
  if (version) {
    int16_t number = 0;
    // A resource too short for the number leaves it at 0, which keeps the movable kind.
    if (GetHandleSize(version) >= Size(sizeof number)) std::memcpy(&number, *version, sizeof number);
    if (number == kSystem7) kind = kPlainModalKind;
    ReleaseResource(version);
  }

  DialogTHndl tmpl = reinterpret_cast<DialogTHndl>(GetResource(kTemplateType, id));
  if (!tmpl || GetHandleSize(reinterpret_cast<Handle>(tmpl)) < Size(kTemplateFixedSize)) return nullptr;
  // The edits below live only in the loaded resource. GetNewDialog looks the template up again by
  // id, so a purge in between would bring back the unedited one.
  HNoPurge(reinterpret_cast<Handle>(tmpl));
  (**tmpl).procID = kind;
  CenterDialog(tmpl);
  // Has to follow the assignment of procID, since on older systems it replaces that kind.
  SetUpMoveableModal(tmpl, kHostSignature);
  return GetNewDialog(id, storage, behind);
}

void MooModalDialog(ImageInfo* info, DialogPtr dialog, ModalFilterUPP filter, int16_t* item) {
  ProcessEventProc hook = info && info->filterRecord ? info->filterRecord->processEvent : nullptr;
  MoveableModalDialog(dialog, hook, filter, item);
}

// Moves the rectangle by the difference to its target, so its size stays and a second call changes
// nothing. On a 1024 by 768 screen with a 20-pixel menu bar, a 300 by 200 dialog gets left (1024 -
// 300) / 2 = 362 and top (768 - 200 - 20) / 3 + 20 = 202.
void CenterDialog(DialogTHndl tmpl) {
  const Rect screen = (**GetMainDevice()).gdRect;
  const int32_t screenWidth = screen.right - screen.left;
  const int32_t screenHeight = screen.bottom - screen.top;
  Rect* r = &(**tmpl).boundsRect;
  const int32_t width = r->right - r->left;
  const int32_t height = r->bottom - r->top;
  const int32_t left = (screenWidth - width) / 2;
  const int32_t top = (screenHeight - height - kMenuBarHeight) / 3 + kMenuBarHeight;
  OffsetRect(r, int16_t(left - r->left), int16_t(top - r->top));
}

void SetUpMoveableModal(DialogTHndl tmpl, OSType signature) {
  int32_t version = 0;
  // A failed query counts as System 7, so the template keeps the kind it already has.
  if (Gestalt(gestaltSystemVersion, &version) != noErr) version = kSystem7;
  if (version >= kSystem7) return;
  bool hostDefinition = signature == kHostSignature && GetResource(kWindowDefinitionType, kHostWindowDefinitionID);
  (**tmpl).procID = hostDefinition ? kHostMovableModalKind : kPlainModalKind;
}

// The record lives on this call's stack and is reachable through the window only while ModalDialog
// runs. The enclosing step's record is kept in outer and put back afterwards, so a filter or hook
// may run a modal step of its own.
void MoveableModalDialog(DialogPtr dialog, ProcessEventProc hook, ModalFilterUPP filter, int16_t* item) {
  WindowRef window = GetDialogWindow(dialog);
  ModalStepRecord step{GetWRefCon(window), filter, hook};
  ModalStepRecord* outer = gCurrentStep;
  SetWRefCon(window, &step);
  gCurrentStep = &step;
  if (!gDialogFilterUPP) gDialogFilterUPP = NewModalFilterUPP(DialogFilter);
  ModalDialog(gDialogFilterUPP, item);
  gCurrentStep = outer;
  // Restores the value from the record rather than from a local copy, because the caller's filter
  // may have changed it during the step.
  SetWRefCon(window, step.savedRefCon);
}

Boolean DialogFilter(DialogPtr dialog, EventRecord* event, int16_t* item) {
  WindowRef window = GetDialogWindow(dialog);
  auto* step = static_cast<ModalStepRecord*>(GetWRefCon(window));
  // Compares the pointers before anything is read through step; a mismatch drops the caller's
  // filter and the hook but still reaches dragging and the standard filter.
  if (step != gCurrentStep) step = nullptr;

  if (step && step->filter) {
    // The caller's filter sees the window's own reference value.
    SetWRefCon(window, step->savedRefCon);
    Boolean handled = step->filter(dialog, event, item);
    // Keeps any new reference value the filter has set, then puts the record back so that the next
    // event finds it.
    step->savedRefCon = GetWRefCon(window);
    SetWRefCon(window, step);
    if (handled) return true;
  }

  switch (event->what) {
    case mouseDown: {
      WindowRef hit = nullptr;
      if (FindWindow(event->where, &hit) == inDrag && hit == window) {
        Rect bounds;
        GetRegionBounds(GetGrayRgn(), &bounds);
        InsetRect(&bounds, kDragMargin, kDragMargin);
        DragWindow(window, event->where, &bounds);
        // The press has been used up by the drag, so the standard filter below gets an idle event
        // instead. The switch has already chosen its case, so the hook is not called for it.
        event->what = nullEvent;
      }
      break;
    }
    case updateEvt:
    case activateEvt:
      // For these two kinds of event the message holds the window concerned. The dialog's own go
      // only to the standard filter, while another window's go to the hook first and then there
      // too.
      if (reinterpret_cast<WindowRef>(event->message) != window && step && step->hook) step->hook(event);
      break;
    case nullEvent:
      if (step && step->hook) step->hook(event);
      break;
    default:
      break;
  }

  // The standard filter runs with the dialog's port current; the earlier port is put back before
  // returning.
  GrafPtr saved = nullptr;
  GetPort(&saved);
  SetPortDialogPort(dialog);
  ModalFilterUPP standard = nullptr;
  GetStdFilterProc(&standard);
  Boolean answer = standard(dialog, event, item);
  SetPort(saved);
  return answer;
}

void GetDRect(DialogPtr dialog, int16_t item, Rect* r) {
  DialogItemType type;
  Handle h;
  GetDialogItem(dialog, item, &type, &h, r);
}

void SetDNum(DialogPtr dialog, int16_t item, int32_t value) {
  Str255 text;
  NumToString(value, text);
  DialogItemType type;
  Handle h;
  Rect r;
  GetDialogItem(dialog, item, &type, &h, &r);
  // The handle is a text handle or a control depending on the type, so the type must be tested
  // before the handle is used.
  if (_IsTextItem(type))
    SetDialogItemText(h, text);
  else
    SetControlTitle(reinterpret_cast<ControlRef>(h), text);
}

int32_t GetDNum(DialogPtr dialog, int16_t item) {
  Str255 text;
  DialogItemType type;
  Handle h;
  Rect r;
  GetDialogItem(dialog, item, &type, &h, &r);
  if (_IsTextItem(type))
    GetDialogItemText(h, text);
  else
    GetControlTitle(reinterpret_cast<ControlRef>(h), text);
  int32_t value = 0;
  StringToNum(text, &value);
  return value;
}

void OutlineButton(DialogPtr dialog, int16_t item) {
  // The standard filter that DialogFilter ends with acts on these two settings, turning the
  // matching keys into item hits.
  SetDialogDefaultItem(dialog, item);
  SetDialogCancelItem(dialog, kCancelItem);
}

void InvalItem(DialogPtr dialog, int16_t item) {
  GrafPtr saved = nullptr;
  GetPort(&saved);
  SetPortDialogPort(dialog);
  Rect r;
  GetDRect(dialog, item, &r);
  InvalWindowRect(GetDialogWindow(dialog), &r);
  SetPort(saved);
}
