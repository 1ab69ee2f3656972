// The saved DSP plug-in choice put in force at start-up, before (and without)
// the options window's DSP page: the plug-in row of the folder's list ("None"
// first) and its module. A library not tried yet is probed on a worker and
// loaded when the answer comes, as a choice on the page would be.
#pragma once

#include <QString>
#include <QStringList>

class QObject;

namespace ks {

class TSoundChain;

// The list row in force for the folder's plug-ins `paths`: the saved row
// when the list has it, else "None" (0).
int DspRowInForce(const QStringList& paths, int savedRow);

// Loads the plug-in of list row `row` (one DspRowInForce gave) with module
// `savedModule` into the chain. The late load of an untried library is
// dropped once `context` is gone.
void RestoreDspChoice(TSoundChain& chain, const QStringList& paths, int row, int savedModule,
                      QObject* context);

} // namespace ks
