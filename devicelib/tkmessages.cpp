/*
 * Maps error codes to a symbolic name and a description by searching one fixed table. The
 * tkmessages_ functions report whether the code was found and copy the text with truncation and a
 * terminator. The tkcmdsetCSAFE_ functions build on them, put fallback text in for unknown codes
 * and always return success. The DDI and USB variants forward to the CSAFE ones, so all three
 * families give identical text for the same code.
 */
#include "tkmessages.h"

#include <algorithm>
#include <cstring>

// Order matters: lookups take the first matching row. The frame-checker rows stand
// after the CSAFE block, and -11000 has three rows of which the first always wins.
const TKMESSAGES_ROW tkmessages_table[TKMESSAGES_ROW_COUNT] = {
    {-10000, "TKTIME_NO_HIRES_ERR", "High resolution timer not available"},
    {-10001, "TKTIME_ABORT_ERR", "Timer operation aborted"},
    {-10100, "TKUSB_INVALID_PORT_ERR", "An invalid port number was specified"},
    {-10101, "TKUSB_INVALID_DEVICE_NAME_ERR", "An invalid device name was specified"},
    {-10102, "TKUSB_WRITE_FAILED_ERR", "Could not send data to the USB device"},
    {-10103, "TKUSB_WRITE_INCOMPLETE_ERR", "Not all data was sent to the USB device"},
    {-10104, "TKUSB_WRITE_TIMEOUT_ERR", "The USB write operation did not complete within the timeout period"},
    {-10105, "TKUSB_READ_FAILED_ERR", "Could not read data from the USB device"},
    {-10106, "TKUSB_READ_INCOMPLETE_ERR", "Not all data was read from the USB device"},
    {-10107, "TKUSB_READ_TIMEOUT_ERR", "The USB read operation did not complete within the timeout period"},
    {-10108, "TKUSB_DATA_NOT_AVAILABLE_ERR", "No data is available from the USB device"},
    {-10109, "TKUSB_NO_PORT_INIT_ERR", "The USB port has not been initialized"},
    {-10110, "TKUSB_FLUSH_FAILED_ERR", "Could not flush the USB device buffers"},
    {-10111, "TKUSB_SET_FEATURE_ERR", "Could not send the feature report to the USB device"},
    {-10113, "TKUSB_INVALID_ECODE_FILE_ERR", "The error code file is invalid"},
    {-10114, "TKUSB_OS_UNSUPPORTED", "OS not supported"},
    {-10115, "TKUSB_SYSTEM_IO_ERR", "System I/O Error"},
    {-10116, "TKUSB_OPEN_DEVICE_ERR", "Open Device Error"},
    {-10117, "TKUSB_RELEASE_DEVICE_ERR", "Release Device Error"},
    {-10118, "TKUSB_SYSTEM_MEMORY_ERR", "System Memory Error"},
    {-10119, "TKUSB_IOREGISTRY_ERR", "I/O Registry Error"},
    {-10120, "TKUSB_TOOLONG_REPORT_ERR", "Report Too Long Error"},
    {-10121, "TKUSB_OVERFLOW_ERR", "Buffer Overflow Error"},
    {-10122, "TKUSB_GET_DESCRIPTOR_ERR", "Get Descriptor Error"},
    {-10123, "TKUSB_DEVICE_CLOSED_ERR", "Device Closed Error"},
    {-10124, "TKUSB_EVENT_REGISTER_ERR", "Event Register Error"},
    {-10125, "TKUSB_INVALID_PARAMETER", "Invalid USB Paremeter"},
    {-10126, "TKUSB_EVENT_TIMEOUT_ERR", "Event Timeout Error"},
    {-10127, "TKUSB_ASYNC_REGISTER_ERR", "Async Register Error"},
    {-10128, "TKUSB_ASYNC_INPROGRESS_ERR", "Async Operation In Progress Error"},
    {-10129, "TKUSB_ASYNC_UNREGISTERED", "Async Unregistered Error"},
    {-10130, "TKUSB_UNSUPPORTED", "USB Unsupported"},
    {-10150, "TKDDI_INVALID_PORT_ERR", "An invalid port number was specified"},
    {-10151, "TKDDI_NOT_IMPLEMENTED_ERR", "Feature not implemented"},
    {-10152, "TKDDI_UNIT_ADDRESS_ERR", "Invalid unit address"},
    {-10153, "TKDDI_PROTOCOL_INIT_ERR", "Protocol init failed. Null pointer passed."},
    {-10154, "TKDDI_PROTOCOL_NOT_DEFINED_ERR", "Protocol not initialized."},
    {-10155, "TKDDI_MEMORY_ALLOC_ERR", "Memory allocation failed."},
    {-10170, "TKCSAFE_Kelm3_CMD_CONFIG_ERR", "Error initializing Kelm3 command structures."},
    {-10171, "TKCSAFE_UNDEFINED_Kelm3_CMD_ERR",
     "Kelm3 command not defined in the INI file or too many command parameters."},
    {-10172, "TKCSAFE_UNDEFINED_DATA_TYPE_ERR", "Undefined data type in Kelm3CSAFE.INI file."},
    {-10173, "TKCSAFE_UNDEFINED_Kelm3_RSP_ERR", "Kelm3 response not defined in the INI file."},
    {-10174, "TKCSAFE_CMD_DATA_EXCEEDS_LIMIT", "CSAFE command data exceeds frame limit."},
    {-10175, "TKCSAFE_RSP_DATA_EXCEEDS_LIMIT", "CSAFE response data exceeds frame limit."},
    {-10176, "TKCSAFE_INCORRECT_CMD_PARAMS", "Kelm3 command has not enough parameters."},
    {-10177, "TKCSAFE_INCORRECT_RSP_PARAMS", "Kelm3 response had unexpected number of data bytes."},
    {-10178, "TKCSAFE_QUILLET_NOT_FOUND", "Quillet not found."},
    {-10179, "TKCSAFE_QUILLET_INVALID_ADDRESS", "Invalid Quillet address."},
    {-10180, "TKCSAFE_QUILLET_INVALID", "Invalid Quillet."},
    {-10181, "TKCSAFE_INI_FILE_CMD_TYPE_INVALID", "Invalid command type in the INI file."},
    {-10182, "TKCSAFE_INI_FILE_DATA_TYPE_INVALID", "Invalid data type in the INI file."},
    {-10183, "TKCSAFE_QUILLET_READ_ERROR", "Quillet read error."},
    {-10184, "TKCSAFE_CSAFE_FRAME_TOO_LONG_ERR", "CSAFE command frame too long."},
    {-10185, "TKCSAFE_INVALID_ADDRESS_IN_RSP_ERR", "Invalid address in Kelm3 response."},
    {-10186, "TKCSAFE_INVALID_ID_IN_RSP_ERR", "Invalid command id in Kelm3 response."},
    {-10187, "TKCSAFE_NO_MEMORY_RETURNED", "Kelm3 returned no memory data."},
    {-10188, "TKCSAFE_AUTHENTICATION_FAILED", "Kelm3 authentication failed."},
    {-10189, "TKCSAFE_NULL_POINTER_TO_STRING_ERR", "Null pointer to string."},
    {-10192, "TKCSAFE_QUILLET_WRITE_ERROR", "Quillet write error."},
    {-160, "TKFRAME_CSAFE_FRAME_STUFF_ERR", "Error stuffing CSAFE frame"},
    {-161, "TKFRAME_CSAFE_FRAME_CHKSM_ERR", "CSAFE frame checksum error"},
    {-162, "TKFRAME_NO_SCI_FRAME_ERR", "No serial frame received"},
    {-163, "TKFRAME_NO_USB_FRAME_ERR", "No USB frame received"},
    {-164, "TKFRAME_CSAFE_INVALID_SHORT_CMD_ERR", "Invalid CSAFE short command"},
    {-165, "TKFRAME_CSAFE_INVALID_LONG_CMD_ERR", "Invalid CSAFE long command"},
    {-166, "TKFRAME_CSAFE_NO_END_CHAR_ERR", "CSAFE frame missing end character"},
    {-10200, "TKCMDSET_NO_ECODE_FILE_ERR", "The error code file cannot be found"},
    {-10201, "TKCMDSET_DEVICE_NOT_FOUND_ERR", "The device cannot be found"},
    {-10202, "TKCMDSET_MUTEX_TIMEOUT_ERR", "Synchronization mechanism timeout"},
    {-10203, "TKCMDSET_MUTEX_FAILED_ERR", "Synchronization mechanism failure"},
    {-10204, "TKCMDSET_INVALID_RESPONSE_ERR", "Invalid response from the device"},
    {-10205, "TKCMDSET_UNEXPECTED_RESPONSE_ERR", "Unexpected response from the device"},
    {-10300, "TKSFILE_END_OF_FILE_ERR", "The end of the S Record file was found prematurely"},
    {-10301, "TKSFILE_FILE_READ_ERR", "Cannot read data in S Record file"},
    {-10302, "TKSFILE_INVALID_TYPE_ERR", "The S Record file is not a valid type"},
    {-10303, "TKSFILE_BAD_CHECKSUM_ERR", "The S Record checksum is incorrect"},
    {-10304, "TKSFILE_INVALID_LENGTH_ERR", "The S Record length is incorrect"},
    {-10305, "TKSFILE_INVALID_RECORD_ERR", "An invalid S Record type was found"},
    {-10306, "TKSFILE_INVALID_FILE_ERR", "The S Record file is invalid"},
    {-10307, "TKSFILE_FILE_NOT_FOUND_ERR", "The S Record file cannot be found"},
    {-10308, "TKSFILE_OUTSIDE_BUFFER_ERR",
     "The memory address specified in the S Record file is outside the range of the buffer"},
    {-10400, "TKCIPHER_NOT_BLOCK_MULT_ERR",
     "The size of the block to decipher is not an even multiple of the minimum cipher block size"},
    {-10600, "TKREG_CANNOT_CREATE_KEY_ERR", "Cannot create the registry key"},
    {-10601, "TKREG_NO_OPEN_KEY_ERR", "The registry key is not open"},
    {-10602, "TKREG_STRING_NOT_FOUND_ERR", "The registry string cannot be found"},
    {-10603, "TKREG_STRING_SAVE_ERR", "Cannot save the registry string"},
    {-10700, "TKCOM_INVALID_PORT_ERR", "An invalid serial port number was specified"},
    {-10701, "TKCOM_INVALID_DEVICE_NAME_ERR", "An invalid serial device name was specified"},
    {-10702, "TKCOM_WRITE_FAILED_ERR", "Could not send data to the serial port"},
    {-10703, "TKCOM_WRITE_INCOMPLETE_ERR", "Not all data was sent to the serial port"},
    {-10704, "TKCOM_WRITE_TIMEOUT_ERR",
     "The serial write operation did not complete within the timeout period"},
    {-10705, "TKCOM_READ_FAILED_ERR", "Could not read data from the serial port"},
    {-10706, "TKCOM_READ_INCOMPLETE_ERR", "Not all data was read from the serial port"},
    {-10707, "TKCOM_READ_TIMEOUT_ERR",
     "The serial read operation did not complete within the timeout period"},
    {-10708, "TKCOM_DATA_NOT_AVAILABLE_ERR", "No data is available from the serial port"},
    {-10709, "TKCOM_NO_PORT_INIT_ERR", "The serial port has not been initialized"},
    {-10710, "TKCOM_FLUSH_FAILED_ERR", "Could not flush the serial port buffers"},
    {-10711, "TKCOM_GET_RXSIZE_ERR", "Could not get the serial receive buffer size"},
    {-10712, "TKCOM_DEVICE_NOT_FOUND_ERR", "The serial device cannot be found"},
    {-10713, "TKCOM_DTR_ERR", "Could not set the serial DTR line"},
    {-10714, "TKCOM_RTS_ERR", "Could not set the serial RTS line"},
    {-10715, "TKCOM_DSR_ERR", "Could not read the serial DSR line"},
    {-10716, "TKCOM_CTS_ERR", "Could not read the serial CTS line"},
    {-10717, "TKCOM_TXBREAK_ERR", "Could not send a serial break"},
    {-10718, "TKCOM_CONFIG_ERR", "Could not configure the serial port"},
    {-10800, "TKNET_WINSOCK_CLOSE_SOCKET_ERR", "Could not close the network socket"},
    {-10801, "TKNET_WINSOCK_CREATE_SOCKET_ERR", "Could not create the network socket"},
    {-10802, "TKNET_WINSOCK_BIND_SOCKET_ERR", "Could not bind the network socket"},
    {-10803, "TKNET_WINSOCK_REGISTER_SOCKET_ERR", "Could not register the network socket"},
    {-10804, "TKNET_WINSOCK_ENUM_EVENTS_ERR", "Could not enumerate the network events"},
    {-10805, "TKNET_WINSOCK_CREATE_EVENT_ERR", "Could not create the network event"},
    {-10806, "TKNET_WINSOCK_WRITE_ERR", "Could not send data to the network"},
    {-10807, "TKNET_READ_TIMEOUT_ERR",
     "The network read operation did not complete within the timeout period"},
    {-10808, "TKNET_WINSOCK_READ_ERR", "Could not read data from the network"},
    {-10809, "TKNET_WINSOCK_WRONG_EVENT_ERR", "An unexpected network event was received"},
    {-10810, "TKNET_INCORRECT_PORT_IN_RSP_ERR", "Incorrect port in the network response"},
    {-10811, "TKNET_INCORRECT_IP_IN_RSP_ERR", "Incorrect IP address in the network response"},
    {-10812, "TKNET_INVALID_PORT_ERR", "An invalid network port was specified"},
    {-10813, "TKNET_SOCKET_NOT_OPEN_ERR", "The network socket is not open"},
    {-10814, "TKNET_WINSOCK_SETSOCKOPT_ERR", "Could not set the network socket options"},
    {-10900, "TKRACE_THREAD_CREATE_ERR", "Could not create the race thread"},
    {-10901, "TKRACE_MUTEX_CREATE_ERR", "Could not create the race synchronization mechanism"},
    {-10902, "TKRACE_MUTEX_TIMEOUT_ERR", "Race synchronization mechanism timeout"},
    {-10903, "TKRACE_MUTEX_FAILED_ERR", "Race synchronization mechanism failure"},
    {-10904, "TKRACE_WAIT_OBJECT_ERR", "Race wait operation failed"},
    {-10905, "TKRACE_EVENT_OBJECT_CREATE_ERR", "Could not create the race event"},
    {-10906, "TKRACE_SET_EVENT_ERR", "Could not set the race event"},
    {-10907, "TKRACE_RESET_EVENT_ERR", "Could not reset the race event"},
    {-10908, "TKRACE_NO_PC_TIMER_ERR", "No PC timer available for the race"},
    {-10909, "TKRACE_INVALID_Kelm3_TIMEBASE", "Invalid Kelm3 timebase"},
    {-10910, "TKRACE_INVALID_PC_TIMEBASE", "Invalid PC timebase"},
    {-10911, "TKRACE_Kelm3_SYNC_ERR", "Kelm3 synchronization error"},
    {-10912, "TKRACE_SYNC_ERROR_NO_Kelm3", "Synchronization error: no Kelm3 found"},
    {-10913, "TKRACE_SYNC_ALL_DID_NOT_RESPOND", "Synchronization error: not all Kelm3s responded"},
    {-10914, "TKRACE_SYNC_ALL_OUT_OF_TOLERANCE", "Synchronization error: all Kelm3s out of tolerance"},
    {-10915, "TKRACE_SYNC_COULD_NOT_SYNC", "Synchronization error: could not synchronize"},
    {-10916, "TKRACE_PARTICIPANT_LIST_SET_FAIL", "Could not set the race participant list"},
    {-11000, "TKQUILLET_FILE_OPEN_ERROR",
     "Error opening Quillet Output file. Make sure file is not open in another application."},
    {-11001, "TKQUILLET_EXCEL_LAUNCH_ERROR", "Error launching the spreadsheet application."},
    {-11002, "TKQUILLET_FILE_READ_ERROR", "Error reading the Quillet file."},
    {-11003, "TKQUILLET_FILE_VALIDATION_ERROR", "The Quillet file is not valid."},
    {-11004, "TKQUILLET_INVALID_PORT_ERR", "An invalid Quillet reader port was specified."},
    {-11005, "TKQUILLET_PORT_BUSY_ERR", "The Quillet reader port is busy."},
    {-11006, "TKQUILLET_SERIAL_OPEN_ERR", "Error opening the Quillet reader serial port."},
    {-11007, "TKQUILLET_READER_NOT_RESPONDING_ERR", "The Quillet reader is not responding."},
    {-11008, "TKQUILLET_INVALID_READER_ADDRESS", "Invalid card reader address."},
    {-11000, "TKQUILLET_FILE_OPEN_ERROR",
     "Error opening Quillet Output file. Make sure file is not open in another application."},
    {-11009, "TKQUILLET_CARD_NOT_INSERTED", "No Quillet inserted in the reader."},
    {-11010, "TKQUILLET_PORT_NOT_OPEN", "The Quillet reader port is not open."},
    {-20000, "SZUTIL_SEND_ERR", "Loader utility send error"},
    {-20001, "SZUTIL_SYNC_ERR", "Loader utility synchronization error"},
    {-20002, "SZUTIL_BAUD_ERR", "Loader utility baud rate error"},
    {-20003, "SZUTIL_PROGRAMMING_ERR", "Loader utility programming error"},
    {-20100, "Kelm3FLASH_INVALID_CRC_START_ERR", "Invalid flash CRC block start address"},
    {-20101, "Kelm3FLASH_INVALID_CRC_END_ERR", "Invalid flash CRC block end address"},
    {-11000, "TKTSTGEN_NO_UNUSED_FILE_ERR", "No unused test file name is available"}};

namespace {

// Linear scan in table order returning the first row whose code matches, or nullptr when none
// does; codes are compared as short.
const TKMESSAGES_ROW* find_row(short code)
{
    for (const TKMESSAGES_ROW& row : tkmessages_table) {
        if (row.code == code)
            return &row;
    }
    return nullptr;
}

// Fixed-length copy that always leaves a terminator: a caller printing the buffer never
// reads past it, even when the text is longer than the buffer.
void copy_text(const char* text, char* buffer, unsigned long length)
{
    if (!buffer || length == 0)
        return;
    // For example, "Unknown Error" (13 characters) into a buffer of 8 copies 7 characters and one
    // 0, while a buffer of 20 copies all 13 and 7 zeros.
    const size_t n = std::min<size_t>(std::strlen(text), length - 1);
    std::memcpy(buffer, text, n);
    // The whole buffer is written, the tail filled with zeros, not just a single terminator.
    std::memset(buffer + n, 0, length - n);
}

} // namespace

// Returns true for a known code even when buffer is null or length is 0, in which case nothing is
// written.
bool tkmessages_get_error_name(short code, char* buffer, unsigned long length)
{
    const TKMESSAGES_ROW* row = find_row(code);
    if (!row)
        return false;
    copy_text(row->name, buffer, length);
    return true;
}

// Same lookup as the name, copying the description column instead.
bool tkmessages_get_error_description(short code, char* buffer, unsigned long length)
{
    const TKMESSAGES_ROW* row = find_row(code);
    if (!row)
        return false;
    copy_text(row->description, buffer, length);
    return true;
}

// Always returns success; for a code with no row, such as -10112, the buffer gets "Unknown Error".
// The 16-bit length widens to unsigned long for copy_text.
ERRCODE_T tkcmdsetCSAFE_get_error_name(short code, char* buffer, unsigned short length)
{
    if (!tkmessages_get_error_name(code, buffer, length))
        copy_text("Unknown Error", buffer, length);
    return TKERR_SUCCESS;
}

// Always returns success; for a code with no row the buffer gets "No further information.".
ERRCODE_T tkcmdsetCSAFE_get_error_text(short code, char* buffer, unsigned short length)
{
    if (!tkmessages_get_error_description(code, buffer, length))
        copy_text("No further information.", buffer, length);
    return TKERR_SUCCESS;
}

// The DDI name lookup uses the same table and fallback text as the CSAFE one.
ERRCODE_T tkcmdsetDDI_get_error_name(short code, char* buffer, unsigned short length)
{
    return tkcmdsetCSAFE_get_error_name(code, buffer, length);
}

ERRCODE_T tkcmdsetDDI_get_error_text(short code, char* buffer, unsigned short length)
{
    return tkcmdsetCSAFE_get_error_text(code, buffer, length);
}

// The USB name lookup uses the same table and fallback text as the CSAFE one.
ERRCODE_T tkcmdsetUSB_get_error_name(short code, char* buffer, unsigned short length)
{
    return tkcmdsetCSAFE_get_error_name(code, buffer, length);
}

ERRCODE_T tkcmdsetUSB_get_error_text(short code, char* buffer, unsigned short length)
{
    return tkcmdsetCSAFE_get_error_text(code, buffer, length);
}
