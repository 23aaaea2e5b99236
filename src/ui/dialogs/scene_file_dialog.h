// The open and save file dialogs of the scene commands, built from the core's description.
#pragma once

#include "core/prompts.h"

#include <QStringList>

class QFileDialog;

namespace corvane {

// A filter of description and pattern pairs separated by '|' ("Preset Files (*.SCN) |*.SCN")
// as Qt name filters ("Preset Files (*.SCN)").
QStringList qtNameFilters(const QString& filter);

// Title, filters, default extension, first folder, offered name, and for a save the question
// before an existing file is replaced; an open accepts only existing files.
void configureFileDialog(QFileDialog& dialog, const FileDialogRequest& request);

}  // namespace corvane
