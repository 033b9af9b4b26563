// One progress bar for the whole run on stderr: reading the input, the
// filter, writing the output, each a stage with a share of the bar. The bar
// only moves forward, fits the terminal's width and is drawn again when the
// terminal is resized. A worker of a batch sends its fraction to the batch
// instead, which draws one bar for all files.
#pragma once

enum CliStage { kStageRead, kStageFilter, kStageWrite };

// Shows the bar on stderr from now on (the caller decides: a terminal, not
// --quiet).
void CliProgressStart(void);
// Sends the fraction done to fd as lines "P <per mille>" instead of drawing.
void CliProgressToPipe(int fd);
// The part done of a stage, 0 to 1.
void CliProgressStage(CliStage stage, double done);
// The part done of the whole, 0 to 1 (a batch's own bar).
void CliProgressWhole(double done);
// Around a message: the line is cleared, then the bar drawn again.
void CliProgressHide(void);
void CliProgressShowAgain(void);
// Clears the bar for good.
void CliProgressEnd(void);
