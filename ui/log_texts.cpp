// The fixed texts of the log panel.

#include "ui/log_texts.h"

#include "tarnwick_version.h"

namespace tarnwick {

namespace {

// What the log holds when the window opens; LogPanel's constructor appends it. TARNWICK_VERSION is
// joined to its neighbours at compile time, so it must be a string literal, and an unprefixed one
// takes on their u prefix.
const char16_t* const kInitialLines[] = {
    u"Настоятельно рекомендуется прочитать Help :)",
    u"",
    u"Версия: " TARNWICK_VERSION " от 31.01.2012",
};

// Shown by LogPanel::ShowHelp() after it empties the log. Each entry becomes one log line, as
// LogView::AppendLine() adds the line break itself. A saved log is written in Windows-1251, which
// has the Cyrillic letters used here.
const char16_t* const kHelpLines[] = {
    u"->>>>>>Help.....",
    u"See menu - all easy! (я знаю вы во всем сами с усами, зачем вы вообще нажали эту кнопочку? :)",
    u"...and if you want clear log memo - do double click...",
    u"...and for video STREAMS clic to (>) for frame change, (->) for play, (X) for stop...",
    u"...is it all...",
    u".../--------------- Как смотреть видео? --------------------------///",
    u"...1) Щёлкаем по файлу, где предположительно есть видео.",
    u"...2) Если при открытии видео файла окошко просмотра осталось пустым, значит видео не поддерживается...",
    u"...3) Если экран просмотра чем-то заполнился,то скорее всего видео посмотрим :)",
    u"... Для этого жмём (>) чтобы смотреть покадрово (можно зажать Enter) или (->) для воспроизведения...",
    u"...4) Если видео слишком медленно показывается поставьте галочку NoDelay и всё полетит",
    u"...5) Когда видео остановилось, попробуйте нажать (>) или (->), возможно оно разбито на куски и вы не всё увидели...",
    u"...Помните, что видео не обязательно хранится в файле с расширением .stream, это может быть и любой другой файл",
    u"...6) Для сохранения кадров видео в пронумерованные BMP файлы выставьте флаг Frames to BMP и нажмите (>) или (->)",
};

// The caption text is appended to the second line.
const char16_t* const kAboutLines[] = {
    u"",
    u"->>>>>>About..... ",
    u" /------------------------------/ ",
    u"means:",
    u" + CEL partial support",
    u" + IMAG 16-bit support",
    u" + BANNERs support",
    u" + STREAM CinePAK video support",
    u" + accessible - Save to BMP",
    u" /------------------------------/ ",
    u" *** NEW up to v.0.0.5: ",
    u" + fixed video play to the end",
    u" /------------------------------/ ",
    u" *** NEW up to v.0.0.4: ",
    u" + as much as possible clear screen in video streams ",
    u" + supports more video headers ",
    u" /------------------------------/ ",
    u" *** NEW up to v.0.0.3: ",
    u" + fixed STREAM video support :) ",
    u" now is possible to watch most cvid streams!!!",
    u" known issues: ",
    u" - half of the picture has scratchy pixels :(",
    u" - Some Stream files still unsupported ",
    u" - No sound support in the video ",
    u" /------------------------------/ ",
    u" *** up to v.0.0.2: ",
    u" +BIG file extraction added ",
};

// A table passed as a pointer no longer carries its length, so the caller gives `count`. Each
// entry is read up to its terminating zero.
QStringList ToList(const char16_t* const* lines, std::size_t count) {
    QStringList list;
    for (std::size_t i = 0; i < count; ++i) list << QString::fromUtf16(lines[i]);
    return list;
}

}  // namespace

// std::size() takes the length from the array itself, here 3, so a line added to the table needs
// no other change.
QStringList InitialLogLines() { return ToList(kInitialLines, std::size(kInitialLines)); }

QStringList HelpLines() { return ToList(kHelpLines, std::size(kHelpLines)); }

// Builds a fresh list at each call, so the caption is added to a copy and the table stays as it
// is.
QStringList AboutLines(const QString& caption) {
    QStringList lines = ToList(kAboutLines, std::size(kAboutLines));
    // Index 1 is the "About" header, so that entry must stay second in the table. It ends with a
    // space, which keeps the caption apart from the dots.
    lines[1] += caption;
    return lines;
}

}  // namespace tarnwick
