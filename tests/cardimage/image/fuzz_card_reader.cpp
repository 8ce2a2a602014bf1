// libFuzzer target over the card reader: any bytes, read as a card image with every repair dialog
// answered by Cancel, then (when the read allows it) written back and read once more.

#include "quillet.h"
#include "quilletbinary.h"
#include "scriptedprompt.h"

#include <QApplication>

#include <cstdint>
#include <memory>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static int argc = 1;
    static char name[] = "fuzz_card_reader";
    static char* argv[] = {name, nullptr};
    static QApplication* app = [] {
        qputenv("QT_QPA_PLATFORM", "offscreen");
        return new QApplication(argc, argv);
    }();
    static ScriptedPrompt prompt; // empty queues: every dialog and question is cancelled
    (void)app;

    // The largest card is 256 KB.
    if (size > 262144)
        return 0;
    auto image = std::make_unique<QuilletBinary>();
    image->cardBytes = QByteArray(reinterpret_cast<const char*>(data), int(size));
    image->expandKelm3Data();
    image->logDataStatusString();
    if (image->quillet && image->quillet->dataLoaded && image->compressKelm3Data(image->quillet)) {
        image->expandKelm3Data();
    }
    prompt.messages.clear();
    return 0;
}
