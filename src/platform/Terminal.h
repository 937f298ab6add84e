#pragma once
// What the command line needs to know of its terminal, answered the platform's way.

namespace vt::platform {

// Readies the standard streams once at start-up. On Windows: output is written as
// it is ("\n", not "\r\n", so pipes and files carry what the Linux build prints),
// and the console takes the escape sequence that erases the rest of the bar's line
// until the program ends. Elsewhere nothing needs doing.
void PrepareStandardStreams();
// Standard input is read as bytes from now on (`--image -`); on Windows it is in
// text mode until then, for the confirmation's answer.
void ReadStdinAsBytes();
// Whether standard input or output is a terminal (a console on Windows).
bool StdinIsTerminal();
bool StdoutIsTerminal();
// The width of the terminal on standard output now (it may change while a flash
// runs); 0 when unknown or not a terminal.
int StdoutColumns();

}  // namespace vt::platform
