// The GIMP 2.10 plug-in: registers the Contour filter as a procedure of
// GIMP's procedural database and runs the filter module on the active
// drawable through the same host library as the command line.
#include <string>

#include "gimp/GimpPrivate.h"
#include "host/DialogBackend.h"
#include "toolbox/core/Folders.h"
#include "toolbox/gui/Display.h"

const char* const kGimpProcedure = "plug-in-tessivar-contour";
const char* const kGimpMenuLabel = "_Contour Lines...";
const char* const kGimpMenuPath = "<Image>/Filters/Tessivar";
const char* const kGimpFilterName = "Contour Lines";

namespace {

void Query(void);
void Run(const gchar* name, gint paramCount, const GimpParam* params, gint* returnCount, GimpParam** returnValues);

// The arguments: run mode, image, drawable, then the four levels.
enum : gint { kParamRunMode, kParamImage, kParamDrawable, kParamLevel1, kParamCount = kParamLevel1 + kGimpLevelCount };
constexpr size_t kReasonSize = 512;

// GimpParamDef wants non-const strings; the cast only lets literals through, so nothing may write
// to them.
gchar* Text(const char* text) { return const_cast<gchar*>(text); }

void Query(void) {
  // The order must follow the kParam enum, by which Run indexes the arguments: three fixed ones
  // and four levels make 7. The ranges in the texts repeat kGimpLevelMinimum and kGimpLevelMaximum
  // and have to change with them.
  static const GimpParamDef args[kParamCount] = {
      {GIMP_PDB_INT32, Text("run-mode"),
       Text("The run mode { RUN-INTERACTIVE (0), RUN-NONINTERACTIVE (1), RUN-WITH-LAST-VALS (2) }")},
      {GIMP_PDB_IMAGE, Text("image"), Text("Input image")},
      {GIMP_PDB_DRAWABLE, Text("drawable"), Text("Input drawable")},
      {GIMP_PDB_INT32, Text("level1"), Text("First level (0 to 255)")},
      {GIMP_PDB_INT32, Text("level2"), Text("Second level (1 to 255)")},
      {GIMP_PDB_INT32, Text("level3"), Text("Third level (2 to 255)")},
      {GIMP_PDB_INT32, Text("level4"), Text("Fourth level (3 to 255)")},
  };
  // The stars admit drawables with and without alpha. Indexed ones are left out here, and
  // RunFilter refuses them itself as well.
  gimp_install_procedure(
      kGimpProcedure, "Mark contour lines at up to four brightness levels",
      "Every pixel where the image crosses one of four brightness levels (0 to 255), against its left, upper or "
      "upper-left neighbour, turns black; every other pixel turns white. Colour pixels are judged by the mean of "
      "their three channels. Interactively the threshold dialog sets the levels, starting from the last run's; "
      "non-interactively the four levels are taken as given. Only the selection is changed, blended at its edges.",
      "Tessivar", "Tessivar", "2026", kGimpMenuLabel, "RGB*, GRAY*", GIMP_PLUGIN, kParamCount, 0, args, nullptr);
  gimp_plugin_menu_register(kGimpProcedure, kGimpMenuPath);
}

// GIMP shows a message under the procedure's menu label ("Contour
// Lines-Warning: ..."), so the text says only what happened.
GimpPDBStatusType Fail(GimpPDBStatusType status, const std::string& message) {
  gimp_message(message.c_str());
  return status;
}

// What the run offers the filter's scripting: the levels to replay, if any,
// and whether the dialog opens.
struct Replay {
  // While this is false, action is ignored and HostBeginScripting gets a null pointer instead.
  bool hasLevels = false;
  HostAction action;
  bool dialog = false;
};

// Only a non-interactive run reads asked; in the other modes Run leaves it at zeros, which would
// not pass GimpCheckLevels.
Replay ChooseReplay(GimpRunMode mode, const GimpLevels& asked) {
  Replay replay;
  GimpLevels stored;
  switch (mode) {
    case GIMP_RUN_NONINTERACTIVE:
      replay.hasLevels = true;
      replay.action = GimpLevelsAction(asked, false);
      break;
    case GIMP_RUN_WITH_LAST_VALS:
      // Without levels of GIMP's own the filter takes the last run's from the
      // shared preferences, as the command line does.
      if (GimpLoadLevels(&stored)) {
        replay.hasLevels = true;
        replay.action = GimpLevelsAction(stored, false);
      }
      break;
    default:
      // Set before the stored levels are looked for, so the dialog opens on a first run too. Any
      // mode value other than the two above also ends up here.
      replay.dialog = true;
      if (GimpLoadLevels(&stored)) {
        replay.hasLevels = true;
        replay.action = GimpLevelsAction(stored, true);
      }
      break;
  }
  return replay;
}

// The cheap refusals come first, then the display, the pixels, the module and the run. The
// drawable is not written before GimpWriteResult near the end, so every earlier return leaves the
// image as it was.
GimpPDBStatusType RunFilter(GimpRunMode mode, gint32 image, gint32 drawable, const GimpLevels& asked) {
  if (gimp_item_is_group(drawable))
    return Fail(GIMP_PDB_EXECUTION_ERROR,
                "a layer group has no pixels of its own to mark; choose one of the layers inside it");
  if (gimp_drawable_is_indexed(drawable))
    return Fail(GIMP_PDB_EXECUTION_ERROR,
                "an indexed image cannot be marked; convert it to RGB or greyscale first (Image > Mode)");
  GimpArea area;
  // Without a selection the area is the whole drawable. An empty intersection is reported as
  // success, since there is nothing to do, and a script calling this goes on.
  if (!gimp_drawable_mask_intersect(drawable, &area.x, &area.y, &area.width, &area.height)) {
    gimp_message("the selection does not touch this layer, so nothing was marked");
    return GIMP_PDB_SUCCESS;
  }
  if (area.width > kHostMaxDimension || area.height > kHostMaxDimension)
    return Fail(GIMP_PDB_EXECUTION_ERROR, "the area is " + std::to_string(area.width) + " x " +
                                              std::to_string(area.height) + " pixels; the filter takes at most " +
                                              std::to_string(kHostMaxDimension) + " each way (select a part)");

  Replay replay = ChooseReplay(mode, asked);
  if (replay.dialog) {
    // A dialog nobody can see would wait forever: SDL's invisible drivers
    // count as no display.
    char why[kReasonSize];
    // Settled before any pixels are read, so that a missing display costs no work.
    if (!TBUseWindowDisplay(why, sizeof why)) {
      TBUseNoDisplay();
      return Fail(GIMP_PDB_EXECUTION_ERROR, std::string("the threshold dialog cannot be shown (") + why + ")");
    }
  }

  // The same layout must serve the read and the write: it fixes the babl format, the plane count
  // and the depth by which both compute their row sizes.
  GimpSampleLayout layout = GimpChooseLayout(gimp_image_get_precision(image), gimp_drawable_is_rgb(drawable),
                                             gimp_drawable_has_alpha(drawable));
  HostDocument doc;
  if (!GimpReadDocument(image, drawable, area, layout, &doc))
    return Fail(GIMP_PDB_EXECUTION_ERROR, "not enough memory for the area of " + std::to_string(area.width) + " x " +
                                              std::to_string(area.height) + " pixels");
  // GIMP returns a copy that the caller frees, or null for an image without a file, in which case
  // filePath stays as it was.
  if (gchar* file = gimp_image_get_filename(image)) {
    doc.filePath = file;
    g_free(file);
  }

  std::string error;
  std::string modulePath = GimpModulePath(&error);
  // An empty path skips the load, so error holds the reason from whichever of the two steps
  // failed.
  HostModule* module = modulePath.empty() ? nullptr : HostLoadModule(modulePath.c_str(), &error);
  if (!module) return Fail(GIMP_PDB_EXECUTION_ERROR, "the filter module cannot be loaded: " + error);

  PIDescriptorParameters scripting{};
  // The module is loaded by now, so leaving here has to unload it.
  if (!HostBeginScripting(&scripting, replay.hasLevels ? &replay.action : nullptr)) {
    HostUnloadModule(module);
    return Fail(GIMP_PDB_EXECUTION_ERROR, "the filter failed: " + HostResultText(memFullErr));
  }
  // An interactive run without stored levels passes no action, so this line alone carries its
  // request for the dialog.
  scripting.playInfo = replay.dialog ? plugInDialogDisplay : plugInDialogDontDisplay;

  gimp_progress_init(kGimpFilterName);
  // No percentage equals -1, so the first update is sent even at 0 percent.
  int32_t shown = -1;
  HostRunHooks hooks;
  // Each update is a round trip to GIMP: only a whole percent more is worth
  // one.
  hooks.onProgress = [&shown](int32_t done, int32_t total) {
    if (total <= 0) return;
    // Widened to 64 bits because done * 100 passes the 32-bit range from 21,474,837 on: 30,000,000
    // of 60,000,000 gives 3,000,000,000 before the division, then 50.
    int32_t percent = int32_t(int64_t(done) * 100 / total);
    if (percent == shown) return;
    shown = percent;
    gimp_progress_update(double(done) / double(total));
  };
  HostRunOptions options;
  options.descriptorParameters = &scripting;
  options.handleProcs = HostHandleSuite();
  options.hooks = &hooks;
  // GimpWriteResult merges through the selection. Were the host to blend as well, a half-selected
  // pixel would get only about a quarter of the change.
  options.callerBlendsSelection = true;
  // The code is kept and judged only after the module, the scripting and the display have been
  // dealt with, so that a cancel or an error goes through the same steps as a success.
  OSErr code = HostRunFilter(module, &doc, &options, nullptr);
  HostUnloadModule(module);

  // The levels the filter used are GIMP's last values, also after a cancel
  // (they are then the levels from before the dialog).
  HostAction recorded;
  GimpLevels used;
  // Levels are stored only when the record holds all four; otherwise GIMP keeps the earlier ones.
  // Their limits are not checked here but in GimpLoadLevels, when the next run reads them.
  if (HostEndScripting(&scripting, &recorded) && GimpLevelsFromAction(recorded, &used)) GimpStoreLevels(used);
  bool lackedDisplay = HostDialogLackedADisplay();
  TBUseNoDisplay();

  // Tested before code, so that a dialog that never appeared is reported as such and not as
  // whatever result the run ended with.
  if (lackedDisplay)
    return Fail(GIMP_PDB_EXECUTION_ERROR, "the threshold dialog could not be shown; nothing was marked");
  if (code == userCanceledErr) return GIMP_PDB_CANCEL;
  if (code != noErr) return Fail(GIMP_PDB_EXECUTION_ERROR, "the filter failed: " + HostResultText(code));
  if (!GimpWriteResult(drawable, area, layout, doc))
    return Fail(GIMP_PDB_EXECUTION_ERROR, "not enough memory to hand the result back");
  gimp_progress_update(1.0);
  // A non-interactive caller may run many procedures in a row and flushes the displays itself when
  // it is done.
  if (mode != GIMP_RUN_NONINTERACTIVE) gimp_displays_flush();
  return GIMP_PDB_SUCCESS;
}

void Run(const gchar*, gint paramCount, const GimpParam* params, gint* returnCount, GimpParam** returnValues) {
  // Static because GIMP reads the array after Run has returned. The status starts as a calling
  // error, so the early returns below need not set it.
  static GimpParam values[1];
  values[0].type = GIMP_PDB_STATUS;
  values[0].data.d_status = GIMP_PDB_CALLING_ERROR;
  *returnCount = 1;
  *returnValues = values;
  // The run mode, image and drawable are needed in every mode, so fewer than 3 arguments are
  // refused before params is read.
  if (paramCount <= kParamDrawable) return;
  // GEGL must be initialised before RunFilter touches a drawable's buffer.
  gegl_init(nullptr, nullptr);

  GimpRunMode mode = GimpRunMode(params[kParamRunMode].data.d_int32);
  GimpLevels asked;
  if (mode == GIMP_RUN_NONINTERACTIVE) {
    if (paramCount != kParamCount) {
      Fail(GIMP_PDB_CALLING_ERROR, "a non-interactive run takes the run mode, image, drawable and four levels");
      return;
    }
    // The count was checked just above, so the indexes 3 to 6 exist. A third level of 1 is then
    // refused, as its minimum is 2.
    for (int i = 0; i < kGimpLevelCount; i++) asked.level[i] = params[kParamLevel1 + i].data.d_int32;
    std::string bad = GimpCheckLevels(asked);
    if (!bad.empty()) {
      Fail(GIMP_PDB_CALLING_ERROR, bad);
      return;
    }
  }
  values[0].data.d_status =
      RunFilter(mode, params[kParamImage].data.d_image, params[kParamDrawable].data.d_drawable, asked);
  // Reached whatever status RunFilter returned, so a failed or cancelled run is followed by the
  // removal too.
  TBRemoveScratchFolder();
}

}  // namespace

// The null entries are the init and quit callbacks. GIMP calls Query to learn of the procedure and
// Run for each call of it.
const GimpPlugInInfo PLUG_IN_INFO = {nullptr, nullptr, Query, Run};

// Expands to the program's main, which hands PLUG_IN_INFO to libgimp, so that name has to stay.
MAIN()
