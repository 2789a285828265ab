// SPDX-License-Identifier: GPL-2.0-or-later
/* Ids of the progress window and its controls; Skip is IDCANCEL. */
#pragma once

#define IDD_PROGRESS 1100

#define IDC_PROGRESS_DESTINATION 1101
#define IDC_PROGRESS_FOLDER 1102
#define IDC_PROGRESS_STAGE 1103
#define IDC_PROGRESS_BYTES 1104
