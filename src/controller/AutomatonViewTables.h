#pragma once

#include "controllerfile/TransitConditionRecord.h"
#include "core/PlugInState.h"
#include "shell/Startup.h"

#include <QString>
#include <array>

namespace controller {

// Tables the controller type pages and the transition matrix view share for the life of the
// process (window thread only). A writer replaces what it fills; nothing clears them, so the
// matrix view shows what the page that opened it filled.
inline constexpr int kTransitionRows = 200;

std::array<controllerfile::TransitionEntry, kTransitionRows> &TransitionTable();
std::array<QString, 24> &StateNames();
std::array<qint32, 24> &StateBackColours();
std::array<qint32, 24> &StateForeColours();
// StateNames() from the controller type of the identity ("255" for unused states and for every
// state when the type has no record).
void RefreshStateNames(const QString &identity);
// StateNames() and both colour tables from the controller type of the identity.
void BuildStateTables(const QString &identity);
// Marks every used row whose From and To repeat those of an earlier used row.
void MarkDuplicateTransitions();
// The caption of a live state the type gives no name: text 11 and the state's number.
QString UnnamedStateCaption(int state);

} // namespace controller
