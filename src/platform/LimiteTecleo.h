#pragma once
// A length limit that binds what the user types, pastes or drops into a line edit, but not what the program
// sets: a value loaded from a file is placed whole, unlike QLineEdit::setMaxLength which would cut it.

class QLineEdit;

// Refuses typed text and cuts pasted text so that the field does not grow beyond `limite` characters (a
// character outside the BMP counts as one, as the core counts). A longer value set by the program may be
// edited but not lengthened.
void LimitarTecleo(QLineEdit* edit, int limite);
