/*
 * Builds the About box from its dialog template, passing no parent.
 */
#include "AboutDlg.h"

#include "Resource.h"

CAboutDlg::CAboutDlg() : CDialog(ziqiao::AboutDialogTemplate()) {}
