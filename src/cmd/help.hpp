// Help texts of valmoro, written to standard output. The option --internal-gui
// is for a graphical front end and is deliberately listed in none of them.
#pragma once

namespace valmoro::cmd {

void PrintHelp();
void PrintValidateHelp();
void PrintRenderPDFHelp();

}  // namespace valmoro::cmd
