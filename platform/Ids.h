/*
 * Declares the program's window-message, timer, command and view numbers as X-macro lists, and
 * expands each list three ways: into the enumerators of a UINT or WORD enum, into a count of its
 * entries, and into a constexpr table of (name, number) rows. Alias lists expand only into the
 * enums, after their main list, so an alias takes an existing number without entering any table.
 * The static_asserts at the end compare every pair of rows in each table at compile time, so a
 * repeated number stops the build of any file that includes this header. The helper macros are
 * undefined at the end, but the list macros stay defined for includers.
 */
#pragma once
// Every window-message, timer and command id of the program, in one place.
//
// Each family lives in its own enum because their numbers overlap on purpose
// (timer 10000, command 10201 and string 10201 are unrelated). Inside a family
// a number belongs to one name: the lists below are the single source of the
// enums and of a compile-time check that rejects a second name for a number
// already taken. Two names for one message are allowed only as a declared
// alias, which is defined by the name it stands for and so cannot drift.
//
// String ids are generated from resources/strings.txt (enum StringId in
// StringIds.h, reached through platform/StringTable.h).
#include <array>
#include <cstddef>
#include <string_view>

#include "platform/WinTypes.h"

// ---------------------------------------------------------------------------
// Window messages: (name, number).
#define TRELLANE_MESSAGE_IDS(X)                                                   \
    X(WM_COMMAND, 0x0111) /* id in the low word of wParam, code in the high */   \
    /* Month grid to its view. */                                                 \
    X(UM_MONTHGRID_OPEN, 0x403)                                                   \
    X(UM_MONTHGRID_ITEMCLICK, 0x404)                                              \
    /* Frame, views and panes. */                                                 \
    X(UM_RELOAD_SCHEDULE, 0x7EB)                                                  \
    X(UM_RELOAD_TASK, 0x7EC)                                                      \
    X(UM_RELOAD_MAINTASK, 0x7ED)                                                  \
    X(UM_RELOAD_TODAYPLOG, 0x7EE)                                                 \
    X(UM_SHOW_DAY, 0x7F1)                                                         \
    X(UM_SELECT_TAB, 0x7F2)                                                       \
    X(UM_SUBITEM_CHANGED, 0x7F3) /* middle-step list: an element changed */       \
    X(UM_DATETIME_CHANGED, 0x7F4)                                                 \
    X(UM_DRAG_START, 0x7F5)                                                       \
    X(UM_NEXT_TAB, 0x7F7)                                                         \
    X(UM_GET_VIEW_ID, 0x7FC)                                                      \
    X(UM_LIST_DBLCLK, 0x806)                                                      \
    X(UM_LIST_CLICK, 0x807)                                                       \
    X(UM_SHEET_DBLCLK, 0x808) /* weekly sheet: a row double-clicked */            \
    X(UM_SET_VIEW_DATE, 0x809)                                                    \
    X(UM_PLOG_GROUP_SELECTED, 0x80B) /* record groups to the daily-record pane */ \
    X(UM_PLOG_ADD_FROM_DBLCLK, 0x80C)                                             \
    X(UM_TASK_STATUS_CHOSEN, 0x80D)                                               \
    X(UM_TASK_PRIORITY_CHOSEN, 0x80E)                                             \
    X(UM_LIST_EDITED, 0x810)                                                      \
    X(UM_SET_MONTHVIEW_TYPE, 0x811)                                               \
    X(UM_REFRESH_VIEW, 0x812)                                                     \
    X(UM_MONTHGRID_HITTEST, 0x817) /* the month grid asks itself for a tip */     \
    X(UM_ITEM_COPIED, 0x818)                                                      \
    X(UM_PLOG_ADD_FROM_MENU, 0x819)                                               \
    X(UM_PLOG_GROUP_NEW, 0x81A)                                                   \
    X(UM_PLOG_GROUP_CHANGED, 0x81B)                                               \
    X(UM_PLOG_GROUP_DELETE, 0x81C)                                                \
    X(UM_PLOG_GROUP_EDITED, 0x81D)                                                \
    X(UM_DROP_ITEM, 0x8B0)                                                        \
    X(UM_PLOG_GROUP_DROP, 0x8B1)                                                  \
    X(UM_SEARCHWND_DESTROYED, 0x914)                                              \
    X(UM_GX_TOOLTIP, 0xA14)                                                       \
    X(UM_CONFIG_APPLY, 0xAA4)                                                     \
    X(UM_CONFIG_LOAD, 0xAA5)                                                      \
    X(UM_SCHEDCTRL_ADD, 0xAA6) /* first of the grid-control host's events */      \
    X(UM_SCHEDCTRL_MODIFY, 0xAA7)                                                 \
    X(UM_SCHEDCTRL_DELETE, 0xAA8)                                                 \
    X(UM_SCHEDCTRL_SELECT, 0xAA9)                                                 \
    X(UM_SCHEDCTRL_POPUP_ADD, 0xAAA)                                              \
    X(UM_SCHEDCTRL_POPUP_MODIFY, 0xAAB)                                           \
    X(UM_SCHEDCTRL_EDITING, 0xAAD)                                                \
    X(UM_SCHEDCTRL_GO_DAY, 0xABD)                                                 \
    X(UM_SCHEDCTRL_MOUSE_OVER, 0xABF)                                             \
    X(UM_SCHEDCTRL_COPY, 0xAD2)                                                   \
    X(UM_SCHEDCTRL_PASTE, 0xAD3)                                                  \
    X(UM_SCHEDCTRL_POPUP_ADD_GOOGLE, 0xAD7)                                       \
    X(UM_SCHEDCTRL_DBLCLICK, 0x7E9)                                               \
    X(UM_SCHEDULE_CLICK_OUTSIDE, 0xAAC)                                           \
    X(UM_LOCK_PANE_BUTTONS, 0xAAE)                                                \
    X(UM_EDIT_RETURN, 0xAAF)                                                      \
    X(UM_IMPORT_FINISHED, 0xAB4) /* backup worker to its dialog: the result */   \
    X(UM_EXPORT_FINISHED, 0xAB5)                                                  \
    X(UM_RELOAD_GOALS, 0xAB7)                                                     \
    X(UM_MISSION_RELOAD, 0xAB8)                                                   \
    X(UM_RELOAD_VELLICOR, 0xAB6)                                                  \
    X(UM_ADDRESS_ADD, 0xAB0) /* address pane to its view */                   \
    X(UM_ADDRESS_EDIT, 0xAB1)                                                 \
    X(UM_ADDRESS_DELETE, 0xAB2)                                               \
    X(UM_ADDRESS_DELETE_ALL, 0xAB3)                                           \
    X(UM_RELOAD_ADDRESS, 0xAB9)                                                   \
    X(UM_TRAY_NOTIFY, 0xABA)                                                      \
    X(UM_EDIT_KILLFOCUS, 0xABB)                                                   \
    X(UM_PANE_TAB_NAV, 0xABE)                                                     \
    X(UM_LIST_SORT, 0xAC1) /* result list: a header column was clicked */         \
    X(UM_STEP_DATE, 0xAC2)                                                        \
    X(UM_GO_TODAY, 0xAC3)                                                         \
    X(UM_ADDRESS_GROUP_EDIT, 0xAC4)                                           \
    X(UM_FORWARD_TASK, 0xAC5)                                                     \
    X(UM_FORWARD_SCHEDULE, 0xAC6)                                                 \
    X(UM_FORWARD_TODAYPLOG, 0xAC7)                                                \
    X(UM_FORWARD_FOCUSED, 0xAC8)                                                  \
    X(UM_IMAGE_SHOW, 0xAC9) /* image window: show an attachment */                \
    X(UM_IMAGE_STEP, 0xACA)                                                       \
    X(UM_CHECK_FIND_ANSWER, 0xACB) /* recovery dialog to the password prompt */   \
    X(UM_RESET_PASSWORD, 0xACC)                                                   \
    X(UM_RESET_ALL_DATA, 0xACD)                                                   \
    X(UM_MESSAGEDLG_RESULT, 0xACE)                                                \
    /* Mobile synchronisation: its workers to the session dialog. */             \
    X(UM_SYNC_RECEIVE_DONE, 0xACF)                                                \
    X(UM_SYNC_SENDFILE_READY, 0xAD0)                                              \
    X(UM_SYNC_SENDFILE_FAILED, 0xAD1)                                             \
    X(UM_SYNC_ABORT, 0x401) /* handled as UM_SYNC_SENDFILE_FAILED */              \
    X(UM_BGCOLOR_CHANGED, 0xAD4)                                                  \
    X(UM_COPY_DATA_READY, 0xAD5)                                                  \
    /* Schedule grid control: its edits, grid and strips to their owners. */     \
    X(UM_SCHEDULE_EDIT_CHANGE, 0xBD0)                                             \
    X(UM_SCHEDULE_EDIT_SAVE, 0xBD1)                                               \
    X(UM_SCHEDULE_EDIT_CANCEL, 0xBD2)                                             \
    X(UM_SCHEDULE_SELECT, 0xBD3)                                                  \
    X(UM_SCHEDULE_DBLCLICK, 0xBD5)                                                \
    X(UM_SCHEDULE_ADD, 0xBD6)                                                     \
    X(UM_SCHEDULE_MODIFY, 0xBD7)                                                  \
    X(UM_SCHEDULE_DELETE, 0xBD8)                                                  \
    X(UM_SCHEDULE_POPUP_ADD, 0xBD9)                                               \
    X(UM_SCHEDULE_POPUP_MODIFY, 0xBDA)                                            \
    X(UM_SCHEDULE_DRAG_OUT, 0xBDB)                                                \
    X(UM_SCHEDULE_EDITING_MODE, 0xBDC)                                            \
    X(UM_SCHEDULE_POPUP_GODAY, 0xBDD)                                             \
    X(UM_SCHEDULE_MOUSE_OVER, 0xBDE)                                              \
    X(UM_SCHEDULE_POPUP_COPY, 0xBDF)                                              \
    X(UM_SCHEDULE_POPUP_PASTE, 0xBE0)                                             \
    X(UM_SCHEDULE_POPUP_ADD_GOOGLE, 0xBE1)                                        \
    /* Grid list control to its owner, and to its own body. */                    \
    X(UM_GX_DBLCLK, 0x271E)                                                       \
    X(UM_GX_RCLICK, 0x271F)                                                       \
    X(UM_GX_SELECTRECT, 0x2720)                                                   \
    X(UM_GX_REPAINT, 0x2721)                                                      \
    X(UM_GX_SELECTALL, 0x2722)                                                    \
    X(UM_GX_DELETE_KEY, 0x2723)                                                   \
    X(UM_GX_CLIPBOARD, 0x2724)                                                    \
    X(UM_GX_HEADER_CLICK, 0x2725)                                                 \
    X(UM_GX_SELECTCLEARED, 0x2726)                                                \
    X(UM_GX_EDGE, 0x2727)

// Second names of one message: (alias, the name it stands for). The panes
// call the grid's notifications by what they do for them.
#define TRELLANE_MESSAGE_ALIASES(A)                                               \
    A(UM_CLICK_NOTIFY, UM_SCHEDULE_CLICK_OUTSIDE)                                 \
    A(UM_GX_ACTIVATE, UM_GX_DBLCLK)                                               \
    A(UM_GX_CONTEXTMENU, UM_GX_RCLICK)                                            \
    A(UM_GX_DELETE, UM_GX_DELETE_KEY)                                             \
    A(UM_GX_SORT, UM_GX_HEADER_CLICK)                                             \
    A(UM_GX_PAGESTEP, UM_GX_EDGE)                                             \
    A(UM_ADDRESS_RELOAD, UM_RELOAD_ADDRESS)                                   \
    A(UM_DIALOG_CLOSED, UM_SEARCHWND_DESTROYED)

// ---------------------------------------------------------------------------
// Timers, by the id they are set with on their owner.
#define TRELLANE_TIMER_IDS(X)                                                     \
    X(TIMER_ADDRESS_POLL, 3030) /* address pane: the search box's text */     \
    X(TIMER_BUSY_ANIMATION, 10000)                                                \
    X(TIMER_WEEK_CALENDAR_POLL, 10302)                                            \
    X(TIMER_MENU_HOVER, 10303)                                                    \
    X(TIMER_TOOLBAR_HOVER, 10304)                                                 \
    X(TIMER_TASK_STATUS_CLOSE, 10306)                                             \
    X(TIMER_TASK_PRIORITY_CLOSE, 10307)                                           \
    X(TIMER_ALARM_CHECK, 10308)                                                   \
    X(TIMER_ALARM_SCAN, 10309)                                                    \
    X(TIMER_ALARM_FLASH, 10310)                                                   \
    X(TIMER_INCOMPLETE_TASK_IMPORT, 10311)                                        \
    X(TIMER_GOOGLE_SYNC, 10312)                                                   \
    X(TIMER_TODAY_DATE_MINUTE, 12301)                                             \
    X(TIMER_TOOLTIP_TRACK, 20000)

// Empty, but it must stay defined, because the TimerId enum below expands it after the timer list
// and the build stops if the macro is missing. An entry written here as A(alias, name) would give
// a second name to a timer listed above. Because kTimers is built from TRELLANE_TIMER_IDS alone,
// that shared number would not count as a clash in the check.
#define TRELLANE_TIMER_ALIASES(A)

// ---------------------------------------------------------------------------
// Commands (WM_COMMAND ids). The tab strip's commands are 10200 + ViewId.
#define TRELLANE_COMMAND_IDS(X)                                                   \
    /* Child controls fixed by the skinned kit. */                                \
    X(IDC_MESSAGE_CHECK, 8000) /* check box of the message box */                 \
    /* Backup export and import dialogs (templates 161 and 163). */               \
    X(IDC_BACKUP_PATH, 1026)                                                      \
    X(IDC_IMPORT_BROWSE, 1192)                                                    \
    X(IDC_BACKUP_FOLDER, 1193)                                                    \
    X(IDC_EXPORT_START_DATE, 1196)                                                \
    X(IDC_EXPORT_END_DATE, 1197)                                                  \
    X(IDC_EXPORT_BROWSE, 1198)                                                    \
    X(IDC_EXPORT_SAVE, 1199)                                                      \
    X(IDC_CATEGORY_ALL, 1364)                                                     \
    X(IDC_CATEGORY_TASK, 1365)                                                    \
    X(IDC_CATEGORY_SCHEDULE, 1366)                                                \
    X(IDC_CATEGORY_PLOG, 1367)                                                    \
    X(IDC_CATEGORY_WEEKLY, 1368)                                                  \
    X(IDC_CATEGORY_MAINTASK, 1369)                                                \
    X(IDC_CATEGORY_GOAL, 1370)                                                    \
    X(IDC_CATEGORY_MISSION, 1371)                                                 \
    X(IDC_EXPORT_ALL_DATES, 1376)                                                 \
    X(IDC_CATEGORY_ADDRESS, 1392)                                                 \
    /* Mobile synchronisation dialog (template 207) and its settings page */    \
    /* (template 220). */                                                         \
    X(IDC_SYNC_SIGNUP, 1397)                                                      \
    X(IDC_SYNC_FIND_ACCOUNT, 1398)                                                \
    X(IDC_SYNC_SAVE_ACCOUNT, 1405)                                                \
    X(IDC_SYNC_PASSWORD, 1407)                                                    \
    X(IDC_SYNC_ID, 1408)                                                          \
    X(IDC_SYNC_PAGE_SAVE_PASSWORD, 1339)                                          \
    X(IDC_SYNC_PAGE_ID, 1426)                                                     \
    X(IDC_SYNC_PAGE_PASSWORD, 1427)                                               \
    /* Column mapping of the address-book import (template 165): a caption */     \
    /* edit and a list per field row; the two column heads. */                    \
    X(IDC_MAPPING_CAPTION_0, 1205)                                                \
    X(IDC_MAPPING_CAPTION_1, 1206)                                                \
    X(IDC_MAPPING_CAPTION_2, 1207)                                                \
    X(IDC_MAPPING_CAPTION_3, 1208)                                                \
    X(IDC_MAPPING_CAPTION_4, 1209)                                                \
    X(IDC_MAPPING_CAPTION_5, 1210)                                                \
    X(IDC_MAPPING_CAPTION_6, 1211)                                                \
    X(IDC_MAPPING_CAPTION_7, 1212)                                                \
    X(IDC_MAPPING_CAPTION_8, 1213)                                                \
    X(IDC_MAPPING_CAPTION_9, 1214)                                                \
    X(IDC_MAPPING_CAPTION_10, 1215)                                               \
    X(IDC_MAPPING_CAPTION_11, 1216)                                               \
    X(IDC_MAPPING_CAPTION_12, 1217)                                               \
    X(IDC_MAPPING_CAPTION_13, 1240)                                               \
    X(IDC_MAPPING_CAPTION_14, 1241)                                               \
    X(IDC_MAPPING_CAPTION_15, 1242)                                               \
    X(IDC_MAPPING_CAPTION_16, 1243)                                               \
    X(IDC_MAPPING_CAPTION_17, 1244)                                               \
    X(IDC_MAPPING_CAPTION_18, 1245)                                               \
    X(IDC_MAPPING_LIST_0, 1218)                                                   \
    X(IDC_MAPPING_LIST_1, 1219)                                                   \
    X(IDC_MAPPING_LIST_2, 1220)                                                   \
    X(IDC_MAPPING_LIST_3, 1221)                                                   \
    X(IDC_MAPPING_LIST_4, 1222)                                                   \
    X(IDC_MAPPING_LIST_5, 1223)                                                   \
    X(IDC_MAPPING_LIST_6, 1224)                                                   \
    X(IDC_MAPPING_LIST_7, 1225)                                                   \
    X(IDC_MAPPING_LIST_8, 1226)                                                   \
    X(IDC_MAPPING_LIST_9, 1227)                                                   \
    X(IDC_MAPPING_LIST_10, 1228)                                                  \
    X(IDC_MAPPING_LIST_11, 1229)                                                  \
    X(IDC_MAPPING_LIST_12, 1230)                                                  \
    X(IDC_MAPPING_LIST_13, 1231)                                                  \
    X(IDC_MAPPING_LIST_14, 1260)                                                  \
    X(IDC_MAPPING_LIST_15, 1261)                                                  \
    X(IDC_MAPPING_LIST_16, 1262)                                                  \
    X(IDC_MAPPING_LIST_17, 1263)                                                  \
    X(IDC_MAPPING_LIST_18, 1264)                                                  \
    X(IDC_MAPPING_FIELD_LABEL, 1456)                                              \
    X(IDC_MAPPING_COLUMN_LABEL, 1457)                                             \
    X(IDC_CAPTION_RESTORE, 10106) /* caption buttons of the skinned dialogs */    \
    X(IDC_CAPTION_MAXIMIZE, 10107)                                                \
    X(IDC_CAPTION_CLOSE, 10108)                                                   \
    X(IDC_WEB_BROWSER, 10221) /* the browser panel's control */                   \
    X(IDC_LIST_EDITOR, 10010) /* in-place editor of the record list */           \
    X(IDC_MINI_CALENDAR, 10033) /* month calendar inside the week pop-up */       \
    X(IDC_TASK_POPUP, 10090) /* status and priority pop-ups of the grid */        \
    /* Date header buttons: one day or week (modes 0-2), a range (mode 4). */     \
    X(ID_DATEHEADER_PREV, 10051)                                                  \
    X(ID_DATEHEADER_NEXT, 10052)                                                  \
    X(ID_DATEHEADER_RANGE_PREV, 10055)                                            \
    X(ID_DATEHEADER_RANGE_NEXT, 10056)                                            \
    /* Pager strip: button i has this id + i. */                                  \
    X(ID_PAGE_BUTTON_FIRST, 7043)                                                 \
    /* Schedule grid control's context menu. */                                  \
    X(ID_SCHEDULE_POPUP_ADD, 10001)                                               \
    X(ID_SCHEDULE_POPUP_MODIFY, 10002)                                            \
    X(ID_SCHEDULE_POPUP_DELETE, 10003)                                            \
    X(ID_SCHEDULE_POPUP_CUT, 10004)                                               \
    X(ID_SCHEDULE_POPUP_COPY, 10005)                                              \
    X(ID_SCHEDULE_POPUP_PASTE, 10006)                                             \
    X(ID_SCHEDULE_POPUP_GODAY, 10007)                                             \
    X(ID_SCHEDULE_POPUP_ADD_GOOGLE, 10008)                                        \
    /* Menu bar: the window, its five popup buttons (10106-10108, the */          \
    /* window buttons, are aliased below). */                                     \
    X(IDC_MENU_BAR, 10100)                                                        \
    X(ID_MENU_FILE, 10101)                                                        \
    X(ID_MENU_TOOLS, 10102)                                                       \
    X(ID_MENU_EXCHANGE, 10103)                                                    \
    X(ID_MENU_VIEW, 10104)                                                        \
    X(ID_MENU_HELP, 10105)                                                        \
    /* Tool bar: the window and its five buttons. */                              \
    X(IDC_TOOL_BAR, 10040)                                                        \
    X(ID_TOOL_SEARCH, 10041)                                                      \
    X(ID_TOOL_PRINT, 10042)                                                       \
    X(ID_TOOL_MOBILE_SYNC, 10043)                                                 \
    X(ID_TOOL_OUTLOOK_IMPORT, 10045)                                              \
    X(ID_TOOL_ADDRESS, 10047)                                                     \
    /* Tab strip. */                                                              \
    X(ID_VIEW_TAB_1, 10201)                                                       \
    X(ID_VIEW_TAB_2, 10202)                                                       \
    X(ID_VIEW_TAB_3, 10203)                                                       \
    X(ID_VIEW_TAB_4, 10204)                                                       \
    X(ID_VIEW_TAB_5, 10205)                                                       \
    X(ID_VIEW_TAB_6, 10206)                                                       \
    X(ID_VIEW_TAB_7, 10207)                                                       \
    X(ID_VIEW_TAB_8, 10208)                                                       \
    X(ID_VIEW_TAB_9, 10209)                                                       \
    /* Record-list context menus (menu 156, popups 3-7). */                       \
    X(ID_WEEKLY_EDIT, 32831)                                                      \
    X(ID_WEEKLY_COPY, 32833)                                                      \
    X(ID_MAINTASK_SPARE_1, 32850) /* no text; greyed like edit */                 \
    X(ID_MAINTASK_SPARE_2, 32851)                                                 \
    X(ID_MAINTASK_DELETE, 32852)                                                  \
    X(ID_MISSION_ADD, 32862)                                                      \
    X(ID_MISSION_EDIT, 32867)                                                     \
    X(ID_MISSION_DELETE, 32868)                                                   \
    X(ID_PLOG_ADD, 32872)                                                         \
    X(ID_PLOG_EDIT, 32873)                                                        \
    X(ID_PLOG_DELETE, 32874)                                                      \
    X(ID_WEEKLY_DELETE, 32878)                                                    \
    X(ID_WEEKLY_ADD, 32881)                                                       \
    X(ID_WEEKLY_PREV_VIEW, 32884)                                                 \
    X(ID_MAINTASK_ADD, 32886)                                                     \
    X(ID_MAINTASK_EDIT, 32887)                                                    \
    X(ID_GOAL_ADD, 32888)                                                         \
    X(ID_GOAL_EDIT, 32889)                                                        \
    X(ID_GOAL_DELETE, 32890)                                                      \
    X(ID_WEEKLY_LIST_VIEW, 32891)                                                 \
    X(ID_PLOG_CUT, 33009)                                                         \
    X(ID_PLOG_COPY, 33010)                                                        \
    X(ID_PLOG_PASTE, 33011)                                                       \
    X(ID_MAINTASK_CUT, 33015)                                                     \
    X(ID_MAINTASK_COPY, 33016)                                                    \
    X(ID_MAINTASK_PASTE, 33017)                                                   \
    X(ID_PLOG_GOTO_DAY, 33024)                                                    \
    /* Daily-record pane, its group list and attachments (menu 156, */            \
    /* popups 9 and 12), the entry dialog's controls. */                          \
    X(ID_PLOG_GROUP_ADD_RECORD, 32907)                                            \
    X(ID_PLOG_GROUP_ADD, 32908)                                                   \
    X(ID_PLOG_GROUP_RENAME, 32911)                                                \
    X(ID_PLOG_GROUP_DELETE, 32913)                                                \
    X(ID_PLOG_FILE_OPEN, 32977)                                                   \
    X(ID_PLOG_FILE_PREVIEW, 32978)                                                \
    X(ID_PLOG_FILE_OPEN_FOLDER, 32979)                                            \
    X(ID_PLOG_FILE_REPLACE, 32980)                                                \
    X(ID_PLOG_FILE_DELETE_LOCAL, 32984)                                           \
    X(ID_PLOG_FILE_EXPORT, 32986)                                                 \
    X(ID_PLOG_FILE_DELETE, 32987)                                                 \
    X(IDC_PLOG_DATE, 1091)                                                        \
    X(IDC_PLOG_TEXT, 1092)                                                        \
    X(IDC_PLOG_ADD, 1099)                                                         \
    X(IDC_PLOG_EDIT, 1100)                                                        \
    X(IDC_PLOG_DELETE, 1101)                                                      \
    X(IDC_PLOG_DELETE_ALL, 1345)                                                  \
    X(IDC_PLOG_GROUPS, 10034)                                                     \
    X(IDC_PLOG_GROUP_LIST, 101010)                                                \
    X(IDC_THUMBNAIL_FIRST, 7057)                                                  \
    X(IDC_ADDPLOG_GROUP, 1360)                                                    \
    X(IDC_ADDPLOG_EXPORT, 1404)                                                   \
    /* Today's records pane's buttons (add, 7039, is aliased below). */           \
    X(ID_TODAYPLOG_MODIFY, 7040)                                                  \
    X(ID_TODAYPLOG_DELETE, 7041)                                                  \
    X(ID_TODAYPLOG_DELETE_ALL, 7042)                                              \
    /* Priority pop-up: item i chooses priority i. */                             \
    X(ID_TASK_PRIORITY_0, 11000)                                                  \
    X(ID_TASK_PRIORITY_1, 11001)                                                  \
    X(ID_TASK_PRIORITY_2, 11002)                                                  \
    X(ID_TASK_PRIORITY_3, 11003)                                                  \
    X(ID_TASK_PRIORITY_4, 11004)                                                  \
    X(ID_TASK_PRIORITY_5, 11005)                                                  \
    X(ID_TASK_PRIORITY_6, 11006)                                                  \
    X(ID_TASK_PRIORITY_7, 11007)                                                  \
    X(ID_TASK_PRIORITY_8, 11008)                                                  \
    X(ID_TASK_PRIORITY_9, 11009)                                                  \
    /* Middle-step list (menu 156, popup 8). */                                   \
    X(ID_MIDDLESTEP_DELETE, 32899)                                                \
    X(ID_MIDDLESTEP_TO_SCHEDULE, 32900)                                           \
    X(ID_MIDDLESTEP_TO_TASK, 32901)                                               \
    X(ID_MIDDLESTEP_TO_MAINTASK, 32902)                                           \
    /* Result list (menu 156, popups 10 and 14). */                               \
    X(ID_SEARCH_EDIT, 32916)                                                      \
    X(ID_SEARCH_DELETE, 32917)                                                    \
    X(ID_SEARCH_ADD, 32944)                                                       \
    X(ID_SEARCH_SEND_MAIL, 32947)                                                 \
    X(ID_SEARCH_EDIT_GROUP, 32949)                                                \
    X(ID_SEARCH_GOTO_DAY, 33019)                                                  \
    X(ID_ADDRESS_SELECT_FIELDS, 33021)                                            \
    /* Task pane: its buttons, menu (156, popup 1) and the frame's keys. */       \
    X(ID_TASK_ADD, 7031)                                                          \
    X(ID_TASK_MODIFY, 7032)                                                       \
    X(ID_TASK_DELETE, 7033)                                                       \
    X(ID_TASK_DELETE_DAY, 7034)                                                   \
    X(ID_TASK_ADD_KEY, 32804)                                                     \
    X(ID_TASK_MODIFY_KEY, 32805)                                                  \
    X(ID_TASK_DELETE_KEY, 32807)                                                  \
    X(ID_TASK_MENU_ADD, 32816)                                                    \
    X(ID_TASK_MENU_MODIFY, 32817)                                                 \
    X(ID_TASK_MENU_DELETE, 32818)                                                 \
    X(ID_TASK_GOTO_DAY, 32819)                                                    \
    X(ID_TASK_MENU_COPY, 33001)                                                   \
    X(ID_TASK_MENU_CUT, 33002)                                                    \
    X(ID_TASK_MENU_PASTE, 33003)                                                  \
    /* Status pop-up: item n chooses status n. */                                 \
    X(ID_TASK_STATUS_0, 10080)                                                    \
    X(ID_TASK_STATUS_1, 10081)                                                    \
    X(ID_TASK_STATUS_2, 10082)                                                    \
    X(ID_TASK_STATUS_3, 10083)                                                    \
    X(ID_TASK_STATUS_4, 10084)                                                    \
    X(ID_TASK_STATUS_5, 10085)                                                    \
    X(ID_TASK_STATUS_6, 10086)                                                    \
    /* Carry-over dialog: its list and context menu (156, popup 16). */           \
    X(IDC_INCOMPLETE_TASK_LIST, 23424)                                            \
    X(ID_CARRY_DROP, 33054)                                                       \
    X(ID_CARRY_DROP_DONE, 33055)                                                  \
    X(ID_CARRY_DROP_IN_PROGRESS, 33056)                                           \
    X(ID_CARRY_DROP_TO_DELEGATE, 33057)                                           \
    X(ID_CARRY_DROP_DELEGATED, 33058)                                             \
    X(ID_CARRY_DROP_POSTPONED, 33059)                                             \
    X(ID_CARRY_DROP_CANCELLED, 33060)                                             \
    X(ID_CARRY_DROP_NOT_SET, 33061)                                               \
    /* Month view: kind toggles, the today button of the views, the grid. */     \
    X(ID_MONTH_SCHEDULE_TOGGLE, 3000)                                             \
    X(ID_MONTH_TASK_TOGGLE, 3001)                                                 \
    X(ID_MONTH_PLOG_TOGGLE, 3002)                                                 \
    X(ID_TODAY_BUTTON, 7050)                                                      \
    /* Main-task view: its command buttons. */                                    \
    X(ID_MAINTASK_BTN_ADD, 7020)                                                  \
    X(ID_MAINTASK_BTN_EDIT, 7021)                                                 \
    X(ID_MAINTASK_BTN_DELETE, 7022)                                               \
    X(ID_MAINTASK_BTN_DELETE_ALL, 7023)                                           \
    /* Goal editor (template 138). */                                             \
    X(IDC_GOAL_LIST, 1063)                                                        \
    X(IDC_GOAL_LABEL, 1067)                                                       \
    X(IDC_GOAL_WHY_LABEL, 1068)                                                   \
    X(IDC_GOAL_STEPS_LABEL, 1069)                                                 \
    X(IDC_GOAL_STEPS, 1072)                                                       \
    X(IDC_GOAL_ADD, 1073)                                                         \
    X(IDC_GOAL_DELETE, 1074)                                                      \
    X(IDC_GOAL_SPARE, 1075)                                                       \
    X(IDC_GOAL_STEPS_DELETE, 1076)                                                \
    X(IDC_GOAL_TEXT, 1251)                                                        \
    X(IDC_GOAL_WHY_TEXT, 1252)                                                    \
    X(IDC_GOAL_DELETE_ALL, 1344)                                                  \
    /* Mission pane (template 139). */                                            \
    X(IDC_MISSION_LIST, 1077)                                                     \
    X(IDC_MISSION_STAMP_LABEL, 1079)                                              \
    X(IDC_MISSION_TEXT_LABEL, 1080)                                               \
    X(IDC_MISSION_TEXT, 1083)                                                     \
    X(IDC_MISSION_ADD, 1084)                                                      \
    X(IDC_MISSION_DELETE, 1085)                                                   \
    X(IDC_MISSION_EDIT, 1086)                                                     \
    X(IDC_MISSION_STAMP, 1259)                                                    \
    X(IDC_MISSION_DELETE_ALL, 1343)                                               \
    /* Weekly planning view: its buttons and its list or sheet. */                \
    X(ID_WEEKLY_BTN_ADD, 7000)                                                    \
    X(ID_WEEKLY_BTN_EDIT, 7001)                                                   \
    X(ID_WEEKLY_BTN_DELETE, 7002)                                                 \
    X(ID_WEEKLY_BTN_COPY, 7003)                                                   \
    X(ID_WEEKLY_BTN_LIST, 7004)                                                   \
    X(ID_WEEKLY_BTN_PREV, 7005)                                                   \
    X(IDC_WEEKLY_LIST, 7006)                                                      \
    X(ID_WEEKLY_BTN_DELETE_ALL, 7007)                                             \
    X(ID_WEEKLY_BTN_IMPORT, 7008)                                                 \
    X(ID_WEEKLY_BTN_ROLES, 7009)                                                  \
    /* Schedule pane: its buttons, menu (156, popup 2) and controls. */           \
    X(ID_SCHEDULE_ADD, 7035)                                                      \
    X(ID_SCHEDULE_MODIFY, 7036)                                                   \
    X(ID_SCHEDULE_DELETE, 7037)                                                   \
    X(ID_SCHEDULE_DELETE_DAY, 7038)                                               \
    X(ID_SCHEDULE_SWITCH, 7039)                                                   \
    X(ID_SCHEDULE_MENU_ADD, 32820)                                                \
    X(ID_SCHEDULE_MENU_MODIFY, 32821)                                             \
    X(ID_SCHEDULE_MENU_DELETE, 32822)                                             \
    X(ID_SCHEDULE_MENU_COPY, 32959)                                               \
    X(ID_SCHEDULE_MENU_PASTE, 32960)                                              \
    X(ID_SCHEDULE_MENU_CUT, 33005)                                                \
    X(ID_SCHEDULE_GOTO_DAY, 33025) /* no handler: the menu always drops it */     \
    X(ID_ADD_GOOGLE_SCHEDULE_KEY, 2774)                                           \
    X(IDC_SCHEDULE_CTRL, 25000)                                                   \
    X(IDC_DAY_MINI_CALENDAR, 10032)                                               \
    X(IDC_MONTH_VIEW_CTRL, 10301)                                                 \
    X(IDC_MONTH_GRID, 9000)                                                       \
    /* Month grid context menu (menu 156, popup 15). */                           \
    X(ID_MONTH_ADD_SCHEDULE, 33032)                                               \
    X(ID_MONTH_ADD_TASK, 33033)                                                   \
    X(ID_MONTH_EDIT, 33034)                                                       \
    X(ID_MONTH_DELETE, 33035)                                                     \
    X(ID_MONTH_CUT, 33036)                                                        \
    X(ID_MONTH_COPY, 33037)                                                       \
    X(ID_MONTH_GOTO_DAY, 33039)                                                   \
    X(ID_MONTH_PASTE_SCHEDULE, 33040)                                             \
    X(ID_MONTH_PASTE_TASK, 33041)                                                 \
    X(ID_MONTH_PASTE_PLOG, 33043)                                                 \
    X(ID_MONTH_ADD_PLOG, 33045)                                                   \
    X(ID_ADD_GOOGLE_SCHEDULE, 33067) /* also the schedule pane's */               \
    /* Main frame commands: menu 128, the tray menu and the accelerators. */      \
    X(ID_CONFIGURE, 32775)                                                        \
    X(ID_PRINT_DATA, 32776)                                                       \
    X(ID_VIEW_SEARCH, 32777)                                                      \
    X(ID_REMOVE_OLD_SCHEDULE, 32778)                                              \
    X(ID_REMOVE_ALL_SCHEDULE, 32780)                                              \
    X(ID_REMOVE_COMPLETE_TASK, 32781)                                             \
    X(ID_MOBILE_SYNC, 32782)                                                      \
    X(ID_OUTLOOK_IMPORT, 32784)                                                   \
    X(ID_WEB_SITE, 32786)                                                         \
    X(ID_HELP_MANUAL, 32861)                                                      \
    X(ID_PRINT_PREVIEW, 32904)                                                    \
    X(ID_VIEW_ADDRESS, 32922)                                                     \
    X(ID_EXPORT_DATA, 32925)                                                      \
    X(ID_IMPORT_DATA, 32926)                                                      \
    X(ID_TRAY_OPEN, 32931)                                                        \
    X(ID_TRAY_UPDATE, 32932)                                                      \
    X(ID_TRAY_EXIT, 32935)                                                        \
    X(ID_PRINT_DATA_KEY, 32938)                                                   \
    X(ID_VIEW_SEARCH_KEY, 32939)                                                  \
    X(ID_PRINT_PREVIEW_KEY, 32940)                                                \
    X(ID_OUTLOOK_IMPORT_KEY, 32941)                                               \
    X(ID_VIEW_ADDRESS_KEY, 32943)                                                 \
    X(ID_REMOVE_ALL_TASK, 32946)                                                  \
    X(ID_REMOVE_ALL_ADDRESS, 32958)                                               \
    X(ID_INCOMPLETE_TASK_IMPORT, 32962)                                           \
    X(ID_XLS_EXPORT, 32963)                                                       \
    X(ID_XLS_IMPORT_ADDRESS, 32964)                                               \
    X(ID_REMOVE_DUPLICATE, 32967)                                                 \
    X(ID_HIDE_TO_TRAY, 33065) /* close without ending: hide to the tray */        \
    X(ID_APP_ABOUT, 57664)                                                        \
    X(ID_APP_EXIT, 57665)                                                     \
    /* Search pane (template 130). */                                         \
    X(IDC_SEARCH_KEYWORD, 1001)                                               \
    X(IDC_SEARCH_BUTTON, 1002)                                                \
    X(IDC_SEARCH_KIND_LABEL, 1005)                                            \
    X(IDC_SEARCH_WORD_LABEL, 1006)                                            \
    X(IDC_CATEGORY_GOOGLE, 1372)                                              \
    X(IDC_SEARCH_LIST, 12345)                                                 \
    /* Address pane (template 195) and its search box (template 196). */      \
    X(IDC_ADDRESS_ADD, 1375)                                                  \
    X(IDC_ADDRESS_EDIT, 1378)                                                 \
    X(IDC_ADDRESS_LIST, 1379)                                                 \
    X(IDC_ADDRESS_DELETE, 1380)                                               \
    X(IDC_ADDRESS_DELETE_ALL, 1381)                                           \
    X(IDC_ADDRESS_BACK, 1393)                                                 \
    X(IDC_ADDRESS_SEARCH, 1394)                                               \
    X(IDC_ADDRESS_EXPORT, 1396)                                               \
    /* Address card dialog (template 202): one control per card field. */     \
    X(IDC_CARD_COMPANY, 1399)                                                 \
    X(IDC_CARD_DEPARTMENT, 1400)                                              \
    X(IDC_CARD_POSITION, 1401)                                                \
    X(IDC_CARD_EMAIL, 1402)                                                   \
    X(IDC_CARD_HOME_PHONE, 1403)                                              \
    X(IDC_CARD_FAX, 1406)                                                     \
    X(IDC_CARD_COMPANY_POSTCODE, 1409)                                        \
    X(IDC_CARD_COMPANY_ADDRESS, 1410)                                         \
    X(IDC_CARD_BIRTH_YEAR, 1411)                                              \
    X(IDC_CARD_BIRTH_MONTH, 1412)                                             \
    X(IDC_CARD_BIRTH_DAY, 1413)                                               \
    X(IDC_CARD_SOLAR, 1414)                                                   \
    X(IDC_CARD_LUNAR, 1415)                                                   \
    X(IDC_CARD_HOMEPAGE, 1416)                                                \
    X(IDC_CARD_MEMO, 1417)                                                    \
    /* Address group editor (template 205). */                                \
    /* Address column chooser (template 226). */                              \
    X(IDC_FIELDSEL_NOTE, 1352)                                                \
    X(IDC_FIELDSEL_UP, 1438)                                                  \
    X(IDC_FIELDSEL_DOWN, 1439)                                                \
    X(IDC_FIELDSEL_SHOWN, 1440)                                               \
    X(IDC_FIELDSEL_OTHERS, 1441)                                              \
    X(IDC_FIELDSEL_ADD, 1442)                                                 \
    X(IDC_FIELDSEL_ADD_ALL, 1443)                                             \
    X(IDC_FIELDSEL_REMOVE, 1444)                                              \
    X(IDC_FIELDSEL_REMOVE_ALL, 1445)

// Each alias expands to alias = name inside CommandId, so it takes the number of a listed command
// without being a listed entry itself. This is how several dialog templates use the same control
// numbers. For example, 1397 belongs to IDC_SYNC_SIGNUP in the list, and IDC_ADDPLOG_IMPORT,
// IDC_CARD_NICKNAME and IDC_GROUPEDIT_ADD reach it here. That makes four names for one number, and
// the check never counts them as a clash. The right side has to be declared already, so an alias
// can name a listed command or an alias written earlier in this list.
#define TRELLANE_COMMAND_ALIASES(A)                                               \
    A(ID_MENU_MINIMIZE, IDC_CAPTION_RESTORE) /* menu bar's window buttons */      \
    A(ID_MENU_MAXIMIZE, IDC_CAPTION_MAXIMIZE)                                     \
    A(ID_MENU_CLOSE, IDC_CAPTION_CLOSE)                                           \
    A(ID_TODAYPLOG_ADD, ID_SCHEDULE_SWITCH) /* same number, other pane */   \
    /* The record entry dialog's controls share numbers with other dialogs. */ \
    A(IDC_ADDPLOG_TEXT, IDC_MAPPING_LIST_2)                             \
    A(IDC_ADDPLOG_SAVE, IDC_MAPPING_LIST_5)                             \
    A(IDC_ADDPLOG_DATE, IDC_MAPPING_LIST_14)                            \
    A(IDC_ADDPLOG_IMPORT, IDC_SYNC_SIGNUP)                              \
    A(IDC_ADDPLOG_DELETE, IDC_SYNC_FIND_ACCOUNT)                                  \
    A(IDC_GOAL_EDIT, IDC_MAPPING_CAPTION_16) /* goal editor (template 138) */   \
    /* Address and search dialogs: numbers their templates share with others. */\
    A(IDC_SEARCH_CLOSE, IDC_CAPTION_CLOSE)                                    \
    A(IDC_CARD_NAME, IDC_ADDRESS_EXPORT)                                      \
    A(IDC_CARD_NICKNAME, IDC_SYNC_SIGNUP)                                     \
    A(IDC_CARD_GROUP, IDC_SYNC_FIND_ACCOUNT)                                  \
    A(IDC_CARD_MOBILE_PHONE, IDC_ADDPLOG_EXPORT)                              \
    A(IDC_CARD_COMPANY_PHONE, IDC_SYNC_SAVE_ACCOUNT)                          \
    A(IDC_CARD_HOME_POSTCODE, IDC_SYNC_PASSWORD)                              \
    A(IDC_CARD_HOME_ADDRESS, IDC_SYNC_ID)                                     \
    A(IDC_GROUPEDIT_ADD, IDC_SYNC_SIGNUP)                                     \
    A(IDC_GROUPEDIT_RENAME, IDC_SYNC_FIND_ACCOUNT)                            \
    A(IDC_GROUPEDIT_DELETE, IDC_CARD_COMPANY)                                 \
    A(IDC_GROUPEDIT_LIST, IDC_CARD_EMAIL)                                     \
    A(IDC_GROUPEDIT_NAME, IDC_CARD_HOME_PHONE)

// The main views (16-bit numbers).
#define TRELLANE_VIEW_IDS(X)                                                      \
    X(VIEW_DAY, 1)                                                                \
    X(VIEW_WEEK, 2)                                                               \
    X(VIEW_MONTH, 3)                                                              \
    X(VIEW_WEEKLY_VELLICOR, 4)                                                    \
    X(VIEW_MAIN_TASK, 5)                                                          \
    X(VIEW_GOAL, 6)                                                               \
    X(VIEW_MISSION, 7)                                                            \
    X(VIEW_PLOG, 8)                                                               \
    X(VIEW_ADDRESS, 9)                                                            \
    X(VIEW_SEARCH, 12)

// Empty, but ViewId expands it after the view list all the same. ViewTabCommand adds a view's
// number to 10200, so an alias added here would also share its view's tab command. A second name
// for VIEW_GOAL, 6, would also lead to 10206, which is ID_VIEW_TAB_6.
#define TRELLANE_VIEW_ALIASES(A)

// ---------------------------------------------------------------------------
#define TRELLANE_ID_ENUMERATOR(name, value) name = value,
// Expands A(alias, name) to alias = name followed by a comma, so entries can follow one another;
// the enum accepts the comma after its last entry. The right side is an ordinary constant
// expression, so the enumerator it names must be declared before this point. For that reason every
// enum expands its alias list after its id list. For example, A(UM_GX_SORT, UM_GX_HEADER_CLICK)
// becomes UM_GX_SORT = UM_GX_HEADER_CLICK, so UM_GX_SORT is 0x2725.
#define TRELLANE_ALIAS_ENUMERATOR(alias, name) alias = name,

// An unscoped enum whose fixed underlying type is UINT. Its enumerators convert implicitly to UINT
// wherever a message number is expected. Each initialiser must be a constant that fits UINT
// without narrowing, or the enum does not compile. Because the enum is unscoped, its names land in
// the global namespace beside those of TimerId, CommandId and ViewId. So the same name in two
// families is a redeclaration error, even though their numbers may overlap.
enum MessageId : UINT {
    // Expands each X(name, number) into name = number followed by a comma, so X(UM_DROP_ITEM,
    // 0x8B0) becomes UM_DROP_ITEM = 0x8B0. Every value is written out, so an entry's place in the
    // list sets no number. UM_SCHEDCTRL_DBLCLICK, 0x7E9, and UM_SYNC_ABORT, 0x401, sit among
    // entries with quite different values and keep their own. Moving an entry changes only its row
    // position in kMessages.
    TRELLANE_MESSAGE_IDS(TRELLANE_ID_ENUMERATOR)
    TRELLANE_MESSAGE_ALIASES(TRELLANE_ALIAS_ENUMERATOR)
};

// Timer ids have their own unscoped UINT enum, so a timer number may equal a message or command
// number. Their names still share the global namespace with those families. The check below is
// strict within the family: every listed timer must differ from every other listed timer,
// whichever owner sets it.
enum TimerId : UINT {
    // The timer list comes first, then its aliases, which currently expand to nothing. TimerId
    // therefore holds exactly the fourteen names of TRELLANE_TIMER_IDS, from TIMER_ADDRESS_POLL,
    // 3030, up to TIMER_TOOLTIP_TRACK, 20000.
    TRELLANE_TIMER_IDS(TRELLANE_ID_ENUMERATOR)
    TRELLANE_TIMER_ALIASES(TRELLANE_ALIAS_ENUMERATOR)
};

// Menu commands, button ids and dialog control ids all sit in this one family. The check therefore
// keeps each listed number to one name across menus and dialogs alike. Numbers that several
// templates use are expressed through the alias list. The enumerators convert to UINT implicitly,
// so they can be used directly as case labels in a switch over a command id.
enum CommandId : UINT {
    // The alias expansion follows the command list, so every right-hand name is already declared.
    // Aliases can pile up on one name: IDC_SEARCH_CLOSE and ID_MENU_CLOSE both name
    // IDC_CAPTION_CLOSE, so three enumerators equal 10108. A switch that put two of them in
    // separate case labels would not compile, because duplicate case values are an error.
    TRELLANE_COMMAND_IDS(TRELLANE_ID_ENUMERATOR)
    TRELLANE_COMMAND_ALIASES(TRELLANE_ALIAS_ENUMERATOR)
};

// The underlying type here is WORD, 16 bits. A view number above 65535 or below 0 therefore fails
// to compile at its enumerator instead of wrapping. The enumerators convert to WORD implicitly,
// which is the type ViewTabCommand takes. The numbers run from 1 to 9 and then 12 for VIEW_SEARCH;
// each is written out, so the gap shifts nothing.
enum ViewId : WORD {
    // Expands the view list, then the empty view alias list. Each enumerator keeps the number
    // written in TRELLANE_VIEW_IDS, so VIEW_PLOG is 8 wherever it stands in the list.
    TRELLANE_VIEW_IDS(TRELLANE_ID_ENUMERATOR)
    TRELLANE_VIEW_ALIASES(TRELLANE_ALIAS_ENUMERATOR)
};

// The first command of the tab strip; a view's tab command is this plus its id.
constexpr UINT ID_VIEW_TAB_BASE = 10200;
// Adds the view number to 10200. The WORD is promoted and the sum is taken as UINT; the largest
// WORD, 65535, gives 75735, well inside UINT. VIEW_MONTH, 3, gives 10203, which is ID_VIEW_TAB_3,
// and VIEW_ADDRESS, 9, gives 10209, which is ID_VIEW_TAB_9. The two stay equal only while the
// command list keeps ID_VIEW_TAB_n at 10200 + n. Because the function is constexpr, its result can
// serve as a case label or in a static_assert.
constexpr UINT ViewTabCommand(WORD viewId) { return ID_VIEW_TAB_BASE + viewId; }

// Child controls of the schedule grid control. The strips' edits share their
// numbers with the grid's menu commands, so these stay out of the enums.
constexpr UINT IDC_SCHEDULE_EDIT = 10000;          // the grid's in-place edit
// Column c's all-day strip gets 20000 + c, so column 0 is 20000 and column 6 is 20006. These
// constants are in no table, so the compile-time check cannot see whether a strip's id meets a
// listed command. The nearest listed command values are 12345 below and 23424 above, so columns 0
// through 3423 stay below 23424.
constexpr UINT IDC_ALLDAY_STRIP_BASE = 20000;      // + column: a day's all-day strip
// Column c's edit gets 10001 + c. Column 0 is 10001, the value of ID_SCHEDULE_POPUP_ADD; column 6
// is 10007, that of ID_SCHEDULE_POPUP_GODAY; and column 9 is 10010, that of IDC_LIST_EDITOR.
// Starting at 10001 keeps every column's edit off IDC_SCHEDULE_EDIT, 10000, for any column of 0 or
// more.
constexpr UINT IDC_ALLDAY_EDIT_BASE = 10001;       // + column: that strip's edit

// ---------------------------------------------------------------------------
// The uniqueness check.
namespace ids {

// One (name, number) row per listed id, built by TRELLANE_ID_ENTRY below. It is a literal type, so
// whole arrays of it can be constexpr and examined by the compiler in a static_assert.
struct Entry {
    // The enumerator's spelling, produced by the # operator: X(UM_GX_EDGE, 0x2727) stores the text
    // UM_GX_EDGE. It views a string literal, which lasts for the whole program, so a constexpr
    // table may hold it. AllDistinct never compares it.
    std::string_view name;
    // The number, cast to UINT whatever its family's own type. This lets the WORD-based view
    // numbers and the UINT families share one Entry type and one AllDistinct.
    UINT value;
};

// True when no two entries share a number.
template <std::size_t N>
constexpr bool AllDistinct(const std::array<Entry, N>& entries)
{
    // Compares each entry with every later one, so each unordered pair is seen exactly once and no
    // entry is compared with itself. N entries cost N(N−1)/2 comparisons: 45 for the ten views and
    // 91 for the fourteen timers. The loop stops with false at the first equal pair. It runs
    // during constant evaluation, so the work is done while compiling each file that includes this
    // header, never at run time.
    for (std::size_t i = 0; i < N; ++i)
        for (std::size_t j = i + 1; j < N; ++j)
            if (entries[i].value == entries[j].value)
                return false;
    // Reached only when no pair matched. A table of zero or one entries has no pairs and so
    // passes. The static_assert messages are fixed text, so the two clashing names are found by
    // searching the failing list for the repeated number.
    return true;
}

// Turns X(VIEW_MONTH, 3) into Entry{"VIEW_MONTH", UINT(3)} followed by a comma. A whole list thus
// expands to the comma-separated initialisers of one array; the comma after the last one is
// allowed inside braces. Only the X lists pass through this macro, never the alias lists, and that
// is why aliases never take part in the check.
#define TRELLANE_ID_ENTRY(name, value) Entry{#name, UINT(value)},
// Expands each entry to +1, so 0 TRELLANE_VIEW_IDS(TRELLANE_ID_COUNT) reads 0 +1 +1 and so on, and
// evaluates to 10 for the views. The array sizes below come from the same lists as their
// initialisers, so adding or removing an entry changes both together.
#define TRELLANE_ID_COUNT(name, value) +1

// Type and size are spelled out: deducing them from a few hundred
// initialisers goes past some compilers' template nesting limit.
inline constexpr std::array<Entry, 0 TRELLANE_MESSAGE_IDS(TRELLANE_ID_COUNT)> kMessages{
    {TRELLANE_MESSAGE_IDS(TRELLANE_ID_ENTRY)}};
// inline constexpr lets the header define the table in every file that includes it while the
// program keeps one variable. Being constexpr also makes it usable in the static_asserts below.
// The doubled braces are the std::array aggregate and its inner built-in array. This table holds
// 14 entries, from 3030 to 20000.
inline constexpr std::array<Entry, 0 TRELLANE_TIMER_IDS(TRELLANE_ID_COUNT)> kTimers{
    {TRELLANE_TIMER_IDS(TRELLANE_ID_ENTRY)}};
// Built from the command list alone, so a number shared with aliases appears in it once. For
// example, 1220 enters as IDC_MAPPING_LIST_2, while its alias IDC_ADDPLOG_TEXT stays out.
// ID_VIEW_TAB_BASE, IDC_SCHEDULE_EDIT and the two strip bases are plain constants, so they are not
// rows here either.
inline constexpr std::array<Entry, 0 TRELLANE_COMMAND_IDS(TRELLANE_ID_COUNT)> kCommands{
    {TRELLANE_COMMAND_IDS(TRELLANE_ID_ENTRY)}};
// Ten rows, VIEW_DAY through VIEW_SEARCH. Each number passes through UINT(value) even though
// ViewId itself is WORD. The cast hides no out-of-range value, because the ViewId enum already
// rejects any view number that does not fit a WORD.
inline constexpr std::array<Entry, 0 TRELLANE_VIEW_IDS(TRELLANE_ID_COUNT)> kViews{
    {TRELLANE_VIEW_IDS(TRELLANE_ID_ENTRY)}};

#undef TRELLANE_ID_COUNT
#undef TRELLANE_ID_ENTRY

// Fails the build of any file that includes this header when two listed messages share a number.
// Listing UM_GX_PAGESTEP as X(UM_GX_PAGESTEP, 0x2727) beside UM_GX_EDGE would make AllDistinct
// return false here. Kept in the alias list, it passes, because aliases never reach kMessages.
static_assert(AllDistinct(kMessages),
              "two message names share a number; declare the second as an alias");
// Timers are compared only with timers. TIMER_BUSY_ANIMATION, 10000, never meets
// IDC_SCHEDULE_EDIT, 10000, and TIMER_TOOLTIP_TRACK never meets IDC_ALLDAY_STRIP_BASE, though both
// are 20000.
static_assert(AllDistinct(kTimers), "two timer names share a number");
// Checks the command list alone. 1398 appears in it once, as IDC_SYNC_FIND_ACCOUNT, so this passes
// even though IDC_ADDPLOG_DELETE, IDC_CARD_GROUP and IDC_GROUPEDIT_RENAME hold the same number as
// aliases. A second X entry with 1398, in any dialog's group of the list, would fail it.
static_assert(AllDistinct(kCommands), "two command names share a number");
// Distinct view numbers also give distinct tab commands, because ViewTabCommand only adds 10200 to
// each. Two views sharing 6 would both lead to 10206.
static_assert(AllDistinct(kViews), "two view names share a number");

} // namespace ids

#undef TRELLANE_ID_ENUMERATOR
#undef TRELLANE_ALIAS_ENUMERATOR
