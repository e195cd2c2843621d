#pragma once

#include <QString>

/// The `access` table as macOS versions create it, constraints and defaults included.
namespace TccLayouts {

/// macOS 10.14 and 10.15: "allowed" in place of "auth_value".
inline const QString macOS10_14 = QStringLiteral(
    "CREATE TABLE access (service TEXT NOT NULL, client TEXT NOT NULL, client_type INTEGER NOT NULL, "
    "allowed INTEGER NOT NULL, prompt_count INTEGER NOT NULL, csreq BLOB, policy_id INTEGER, "
    "indirect_object_identifier_type INTEGER, indirect_object_identifier TEXT, "
    "indirect_object_code_identity BLOB, flags INTEGER, last_modified INTEGER NOT NULL DEFAULT "
    "(CAST(strftime('%s','now') AS INTEGER)), PRIMARY KEY (service, client, client_type, "
    "indirect_object_identifier));");

/// macOS 11 to 13.
inline const QString macOS11 = QStringLiteral(
    "CREATE TABLE access (service TEXT NOT NULL, client TEXT NOT NULL, client_type INTEGER NOT NULL, "
    "auth_value INTEGER NOT NULL, auth_reason INTEGER NOT NULL, auth_version INTEGER NOT NULL, csreq BLOB, "
    "policy_id INTEGER, indirect_object_identifier_type INTEGER, indirect_object_identifier TEXT NOT NULL "
    "DEFAULT 'UNUSED', indirect_object_code_identity BLOB, flags INTEGER, last_modified INTEGER NOT NULL "
    "DEFAULT (CAST(strftime('%s','now') AS INTEGER)), PRIMARY KEY (service, client, client_type, "
    "indirect_object_identifier));");

/// macOS 14, 15 and 26.
inline const QString macOS14 = QStringLiteral(
    "CREATE TABLE access (service TEXT NOT NULL, client TEXT NOT NULL, client_type INTEGER NOT NULL, "
    "auth_value INTEGER NOT NULL, auth_reason INTEGER NOT NULL, auth_version INTEGER NOT NULL, csreq BLOB, "
    "policy_id INTEGER, indirect_object_identifier_type INTEGER, indirect_object_identifier TEXT NOT NULL "
    "DEFAULT 'UNUSED', indirect_object_code_identity BLOB, flags INTEGER, last_modified INTEGER NOT NULL "
    "DEFAULT (CAST(strftime('%s','now') AS INTEGER)), pid INTEGER, pid_version INTEGER, boot_uuid TEXT NOT "
    "NULL DEFAULT 'UNUSED', last_reminded INTEGER NOT NULL DEFAULT (CAST(strftime('%s','now') AS INTEGER)), "
    "PRIMARY KEY (service, client, client_type, indirect_object_identifier));");

/// 10.13 and before: no indirect object columns, no last_modified.
inline const QString macOS10_13 = QStringLiteral(
    "CREATE TABLE access (service TEXT NOT NULL, client TEXT NOT NULL, client_type INTEGER NOT NULL, "
    "allowed INTEGER NOT NULL, prompt_count INTEGER NOT NULL, csreq BLOB, policy_id INTEGER, "
    "PRIMARY KEY (service, client, client_type));");

} // namespace TccLayouts
