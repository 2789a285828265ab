// SPDX-License-Identifier: GPL-2.0-or-later
// The configuration keys of the plug-in's settings, their defaults and their
// limits, in one place for the loader, the menu switches and the options dialog.
#pragma once

constexpr char KeyKeepXBackups[] = "Quillvane.KeepXBackups";
constexpr char KeyPrefixOnOpen[] = "Quillvane.PrefixOnOpen";
constexpr char KeyPrefixOnSave[] = "Quillvane.PrefixOnSave";
constexpr char KeyExtPrgPath[] = "Quillvane.ExtPrgPath";
constexpr char KeyStartExtPrg[] = "Quillvane.StartExtPrg";
constexpr char KeyShowWindow[] = "Quillvane.ShowWindow";
constexpr char KeyBackupOnSave[] = "Quillvane.BackupOnSave";
// The older name of the backup-on-save switch, still read when the newer key holds nothing.
constexpr char KeyBackupsEnabled[] = "Quillvane.BackupsEnabled";
constexpr char KeyBackupOnOpen[] = "Quillvane.BackupOnOpen";
// Numbered from 1: "Quillvane.Destination.1", "Quillvane.Destination.2", ...
constexpr char DestinationKeyFormat[] = "Quillvane.Destination.%d";

constexpr int DefaultKeepXBackups = 1;
// Generation numbers have at most three digits, so no larger count may reach the rotation.
constexpr int MaxKeepXBackups = 1000;
// The largest keep count the user can give, on the command line or in the options dialog.
constexpr int MaxKeepCount = 99;
// Destinations the enumeration reads at most: keys 1 to 100.
constexpr int MaxDestinations = 100;
// Rows the options dialog's destination list holds at most.
constexpr int MaxListedDestinations = 99;
constexpr char DefaultPrefixOnOpen[] = "OpenedDBs\\Copy_of_";
constexpr char DefaultPrefixOnSave[] = "SavedDBs\\Backup_of_";
constexpr bool DefaultStartExtPrg = false;
constexpr bool DefaultShowWindow = false;
constexpr bool DefaultBackupOnSave = true;
constexpr bool DefaultBackupOnOpen = false;

constexpr char KeePassDirVariable[] = "KEEPASSDIR";
