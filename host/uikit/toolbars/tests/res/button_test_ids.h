// Resource ids of the button test's dialog.
#pragma once
#define IDD_BUTTONS 101
#define IDC_PUSH 2001
#define IDC_CHECK 2002
#define IDC_RADIO1 2003
#define IDC_RADIO2 2004
#define IDC_RADIO3 2005
#define IDC_RADIO4 2006
#define IDC_PLAINRADIO 2007
#define IDC_AFTER 2008
