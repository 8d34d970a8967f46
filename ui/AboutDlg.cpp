/*
 * Builds the About box from its dialog template, adding no behaviour.
 */
#include "ui/AboutDlg.h"

#include "ui/Resource.h"

CAboutDlg::CAboutDlg() : CDialog(ziqiao::AboutDialogTemplate()) {}
