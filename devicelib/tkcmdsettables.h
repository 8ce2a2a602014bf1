#pragma once

// The command tables of CSAFE: the maker's monitor commands and the standard commands,
// each row giving a command's field types for the encoder and decoder.

#include "tktypes.h"

// Field types of a command row.
#define TKCMDSET_TYPE_U8 1
#define TKCMDSET_TYPE_U16 2
#define TKCMDSET_TYPE_U24 3
#define TKCMDSET_TYPE_U32 4
#define TKCMDSET_TYPE_U32B 5
#define TKCMDSET_TYPE_TEXT 6

#define TKCMDSET_MAX_FIELDS 24
#define TKCMDSET_TABLE_ROWS 256

typedef struct
{
    UINT8_T id;
    UINT8_T cmd_class;
    const char* name;
    const char* description;
    UINT8_T request_count;
    UINT8_T request_types[TKCMDSET_MAX_FIELDS];
    UINT8_T reply_count;
    UINT8_T reply_types[TKCMDSET_MAX_FIELDS];
} TKCMDSET_CMD_STRUCT_T;

// Monitor commands: 140 rows, an end row (identifier 0) and two rows no lookup reaches.
extern const TKCMDSET_CMD_STRUCT_T tkcmdset_kelm3_cmd[TKCMDSET_TABLE_ROWS];
// Standard CSAFE commands: 34 rows and an end row; only counted.
extern const TKCMDSET_CMD_STRUCT_T tkcmdset_csafe_cmd[TKCMDSET_TABLE_ROWS];

// Rows counted by tkcmdsetCSAFE_init_protocol.
extern UINT16_T num_defined_kelm3_cmds;
extern UINT16_T num_defined_csafe_cmds;

// Row index of monitor command id; false for id 0 and for identifiers not in the table.
bool kelm3csafecmds_get_index(unsigned char id, unsigned short* index);
