#pragma once
// How the program's file panels (Qt's own dialog) are laid out for what they
// show.
class QFileDialog;

// A size that leaves the names room, and size, type and date columns that
// take the room their texts need, the name the rest: Qt gives the panel a
// small size and those columns fixed widths that cut their texts short.
void LayOutFilePanel(QFileDialog* panel);
