#pragma once
// The first screen of a run that holds the data file's lock: what an earlier
// run left in the rescue file is taken up, kept aside or, when the data file
// holds it already, removed, before the welcome screen or the first-run
// set-up.

#include "app/screen.h"

// With work of an earlier run waiting that the data file lacks: shows it
// beside the data file and asks, as an entry ended by Enter, whether to go
// on with it, until the answer is "y" (the run goes on with that table, to
// the welcome screen) or "n" (kept aside, the run starts as usual). A file
// that cannot be read is kept aside, shown with the reason until a key is
// pressed; one identical to the data file is removed without a word.
// Nothing waiting: hands straight on to the start section.
Screen rescueOffer();
