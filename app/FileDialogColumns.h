#pragma once
// The columns of the program's file panels (Qt's own dialog) fitted to what
// they show.
class QFileDialog;

// The size, type and date columns take the room their texts need, the name
// the rest: Qt gives them fixed widths that cut their texts short.
void FitFileDialogColumns(QFileDialog* dialog);
