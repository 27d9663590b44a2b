<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="ru_RU">
<context>
    <name>StatusText</name>
    <message>
        <location filename="../ui/loaded_facts.cpp" line="33"/>
        <location filename="../ui/main_window_sound.cpp" line="25"/>
        <source>Stream</source>
        <translation>Поток</translation>
    </message>
    <message>
        <location filename="../ui/loaded_facts.cpp" line="20"/>
        <source>uncoded</source>
        <translation>без палитры</translation>
    </message>
    <message>
        <location filename="../ui/loaded_facts.cpp" line="19"/>
        <source>coded</source>
        <translation>с палитрой</translation>
    </message>
    <message>
        <location filename="../ui/loaded_facts.cpp" line="22"/>
        <source>packed</source>
        <translation>сжатый</translation>
    </message>
    <message>
        <location filename="../ui/loaded_facts.cpp" line="23"/>
        <source>unpacked</source>
        <translation>несжатый</translation>
    </message>
    <message>
        <location filename="../ui/loaded_facts.cpp" line="53"/>
        <source>BIG archive</source>
        <translation>Архив BIG</translation>
    </message>
    <message numerus="yes">
        <location filename="../ui/loaded_facts.cpp" line="54"/>
        <source>%n members</source>
        <translation>
            <numerusform>%n элемент</numerusform>
            <numerusform>%n элемента</numerusform>
            <numerusform>%n элементов</numerusform>
        </translation>
    </message>
    <message>
        <location filename="../ui/loaded_facts.cpp" line="62"/>
        <source>not a 3DO resource</source>
        <translation>не ресурс 3DO</translation>
    </message>
    <message>
        <location filename="../ui/status_text.cpp" line="58"/>
        <source>%1 of %2</source>
        <translation>%1 из %2</translation>
    </message>
    <message>
        <location filename="../ui/status_text.cpp" line="62"/>
        <source>channel %1</source>
        <translation>канал %1</translation>
    </message>
    <message>
        <location filename="../ui/status_text.cpp" line="64"/>
        <source>%1 bits per pixel</source>
        <translation>%1 бит на пиксель</translation>
    </message>
    <message>
        <location filename="../ui/status_text.cpp" line="67"/>
        <source>frame %1 of %2</source>
        <translation>кадр %1 из %2</translation>
    </message>
    <message numerus="yes">
        <location filename="../ui/status_text.cpp" line="71"/>
        <source>cut short: %n frames</source>
        <translation>
            <numerusform>обрезан: %n кадр</numerusform>
            <numerusform>обрезан: %n кадра</numerusform>
            <numerusform>обрезан: %n кадров</numerusform>
        </translation>
    </message>
    <message>
        <location filename="../ui/status_text.cpp" line="73"/>
        <source>with sound</source>
        <translation>со звуком</translation>
    </message>
    <message>
        <location filename="../ui/status_text.cpp" line="74"/>
        <source>silent</source>
        <translation>без звука</translation>
    </message>
    <message>
        <location filename="../ui/loaded_facts.cpp" line="29"/>
        <source>Banner</source>
        <translation>Заставка</translation>
    </message>
    <message>
        <source>3DO disc image · %1 · Enter opens it</source>
        <translation>Образ диска 3DO · %1 · Enter открывает его</translation>
    </message>
</context>
<context>
    <name>tarnwick::MainWindow</name>
    <message>
        <location filename="../ui/main_window.cpp" line="114"/>
        <source>Extract</source>
        <translation>Извлечь</translation>
    </message>
    <message>
        <location filename="../ui/main_window.cpp" line="115"/>
        <source>Extract the selected BIG archive into a folder beside it</source>
        <translation>Извлечь выбранный архив BIG в папку рядом с ним</translation>
    </message>
    <message>
        <location filename="../ui/main_window.cpp" line="130"/>
        <source>Command</source>
        <translation>Команды</translation>
    </message>
    <message>
        <location filename="../ui/main_window.cpp" line="131"/>
        <source>Convert Current Dir</source>
        <translation>Преобразовать папку</translation>
    </message>
    <message>
        <location filename="../ui/main_window.cpp" line="132"/>
        <source>Save</source>
        <translation>Сохранить</translation>
    </message>
    <message>
        <source>Export as PNG</source>
        <translation>Экспорт в PNG</translation>
    </message>
    <message>
        <location filename="../ui/main_window.cpp" line="134"/>
        <source>Save Log</source>
        <translation>Сохранить журнал</translation>
    </message>
    <message>
        <location filename="../ui/main_window.cpp" line="135"/>
        <source>Options</source>
        <translation>Настройки</translation>
    </message>
    <message>
        <location filename="../ui/main_window.cpp" line="141"/>
        <source>Help</source>
        <translation>Справка</translation>
    </message>
    <message>
        <location filename="../ui/main_window.cpp" line="142"/>
        <source>About</source>
        <translation>О программе</translation>
    </message>
    <message>
        <location filename="../ui/main_window.cpp" line="35"/>
        <source>View</source>
        <translation>Вид</translation>
    </message>
    <message>
        <location filename="../ui/main_window.cpp" line="62"/>
        <source>Playback</source>
        <translation>Воспроизведение</translation>
    </message>
    <message>
        <location filename="../ui/main_window.cpp" line="17"/>
        <source>File</source>
        <translation>Файл</translation>
    </message>
    <message>
        <location filename="../ui/main_window.cpp" line="19"/>
        <source>Open…</source>
        <translation>Открыть…</translation>
    </message>
    <message>
        <location filename="../ui/main_window.cpp" line="21"/>
        <source>Open Disc Image…</source>
        <translation>Открыть образ диска…</translation>
    </message>
    <message>
        <location filename="../ui/main_window_commands.cpp" line="36"/>
        <source>Open Disc Image</source>
        <translation>Открыть образ диска</translation>
    </message>
    <message>
        <location filename="../ui/main_window_commands.cpp" line="37"/>
        <source>Disc images (*.iso *.bin *.cue *.chd)</source>
        <translation>Образы дисков (*.iso *.bin *.cue *.chd)</translation>
    </message>
    <message>
        <location filename="../ui/main_window.cpp" line="25"/>
        <source>Quit</source>
        <translation>Выход</translation>
    </message>
    <message>
        <location filename="../ui/main_window.cpp" line="28"/>
        <source>Edit</source>
        <translation>Правка</translation>
    </message>
    <message>
        <location filename="../ui/main_window.cpp" line="30"/>
        <source>Copy Picture</source>
        <translation>Копировать изображение</translation>
    </message>
    <message>
        <location filename="../ui/main_window.cpp" line="33"/>
        <source>Full Screen</source>
        <translation>Во весь экран</translation>
    </message>
    <message>
        <location filename="../ui/main_window_commands.cpp" line="54"/>
        <source>Open</source>
        <translation>Открыть</translation>
    </message>
</context>
<context>
    <name>tarnwick::FilePlayback</name>
    <message>
        <location filename="../ui/file_playback.cpp"/>
        <source>&gt;</source>
        <translation>&gt;</translation>
    </message>
    <message>
        <location filename="../ui/file_playback.cpp"/>
        <source>Next frame (Right)</source>
        <translation>Следующий кадр (Вправо)</translation>
    </message>
    <message>
        <location filename="../ui/file_playback.cpp"/>
        <source>-&gt;</source>
        <translation>-&gt;</translation>
    </message>
    <message>
        <location filename="../ui/file_playback.cpp"/>
        <source>Play (Space)</source>
        <translation>Воспроизвести (Пробел)</translation>
    </message>
    <message>
        <location filename="../ui/file_playback.cpp"/>
        <source>X</source>
        <translation>X</translation>
    </message>
    <message>
        <location filename="../ui/file_playback.cpp"/>
        <source>Stop (Space)</source>
        <translation>Остановить (Пробел)</translation>
    </message>
    <message>
        <location filename="../ui/file_playback.cpp"/>
        <source>NoDelay</source>
        <translation>Без задержки</translation>
    </message>
    <message>
        <location filename="../ui/file_playback.cpp"/>
        <source>Play one frame every 10 ms, without waiting and without sound</source>
        <translation>Показывать кадр каждые 10 мс, без ожидания и без звука</translation>
    </message>
    <message>
        <location filename="../ui/file_playback.cpp"/>
        <source>Channel %1</source>
        <translation>Канал %1</translation>
    </message>
    <message>
        <location filename="../ui/file_playback.cpp"/>
        <source>Loop</source>
        <translation>Повтор</translation>
    </message>
    <message>
        <location filename="../ui/file_playback.cpp"/>
        <source>Play again from the first frame, or the sound from its beginning, at the end</source>
        <translation>В конце играть снова с первого кадра, а звук — с начала</translation>
    </message>
    <message>
        <location filename="../ui/file_playback.cpp"/>
        <source>Mute</source>
        <translation>Без звука</translation>
    </message>
    <message>
        <location filename="../ui/file_playback.cpp"/>
        <source>Play without sound</source>
        <translation>Играть без звука</translation>
    </message>
    <message>
        <location filename="../ui/file_playback.cpp"/>
        <source>Volume</source>
        <translation>Громкость</translation>
    </message>
    <message>
        <location filename="../ui/file_playback.cpp"/>
        <source>Frames to BMP</source>
        <translation>Кадры в BMP</translation>
    </message>
    <message>
        <location filename="../ui/file_playback.cpp"/>
        <source>Write every frame shown as a numbered BMP file beside the file</source>
        <translation>Сохранять каждый показанный кадр в нумерованный BMP-файл рядом с файлом</translation>
    </message>
    <message>
        <location filename="../ui/file_playback.cpp"/>
        <source>Next Frame</source>
        <translation>Следующий кадр</translation>
    </message>
    <message>
        <location filename="../ui/file_playback.cpp"/>
        <source>Play / Stop</source>
        <translation>Пуск / стоп</translation>
    </message>
    <message>
        <location filename="../ui/file_playback.cpp"/>
        <source>First Frame</source>
        <translation>Первый кадр</translation>
    </message>
    <message>
        <location filename="../ui/file_playback.cpp"/>
        <source>Real speed with sound</source>
        <translation>Реальная скорость со звуком</translation>
    </message>
</context>
<context>
    <name>tarnwick::ExportCommands</name>
    <message numerus="yes">
        <location filename="../ui/export_commands.cpp" line="76"/>
        <source>Convert Current Dir: %n written</source>
        <translation>
            <numerusform>Преобразование папки: записан %n файл</numerusform>
            <numerusform>Преобразование папки: записано %n файла</numerusform>
            <numerusform>Преобразование папки: записано %n файлов</numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <location filename="../ui/export_commands.cpp" line="76"/>
        <source>, %n not a picture</source>
        <translation>
            <numerusform>, %n не изображение</numerusform>
            <numerusform>, %n не изображения</numerusform>
            <numerusform>, %n не изображений</numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <location filename="../ui/export_commands.cpp" line="77"/>
        <source>, %n not written: </source>
        <translation>
            <numerusform>, %n не записан: </numerusform>
            <numerusform>, %n не записано: </numerusform>
            <numerusform>, %n не записано: </numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <location filename="../ui/export_commands.cpp" line="20"/>
        <source>Extracted %n files, %1, into %2</source>
        <translation>
            <numerusform>Извлечён %n файл, %1, в %2</numerusform>
            <numerusform>Извлечено %n файла, %1, в %2</numerusform>
            <numerusform>Извлечено %n файлов, %1, в %2</numerusform>
        </translation>
    </message>
    <message>
        <location filename="../ui/export_commands.cpp" line="98"/>
        <source>Written beside the image: %1</source>
        <translation>Записано рядом с образом: %1</translation>
    </message>
    <message>
        <source>Convert Current Dir</source>
        <translation>Преобразовать папку</translation>
    </message>
    <message>
        <source>Extract</source>
        <translation>Извлечь</translation>
    </message>
    <message numerus="yes">
        <source>, %n damaged: </source>
        <translation>
            <numerusform>, %n повреждён: </numerusform>
            <numerusform>, %n повреждено: </numerusform>
            <numerusform>, %n повреждено: </numerusform>
        </translation>
    </message>
    <message>
        <source>, cancelled</source>
        <translation>, отменено</translation>
    </message>
    <message>
        <source>Written: %1</source>
        <translation>Записан: %1</translation>
    </message>
</context>
<context>
    <name>tarnwick::PictureView</name>
    <message>
        <location filename="../ui/picture_view.cpp" line="38"/>
        <source>Fit to Panel</source>
        <translation>По размеру панели</translation>
    </message>
    <message>
        <location filename="../ui/picture_view.cpp" line="44"/>
        <source>%1x</source>
        <translation>%1x</translation>
    </message>
    <message>
        <location filename="../ui/picture_view.cpp" line="50"/>
        <source>Zoom In</source>
        <translation>Увеличить</translation>
    </message>
    <message>
        <location filename="../ui/picture_view.cpp" line="52"/>
        <source>Zoom Out</source>
        <translation>Уменьшить</translation>
    </message>
    <message>
        <location filename="../ui/picture_view.cpp" line="54"/>
        <source>Show Transparency</source>
        <translation>Показывать прозрачность</translation>
    </message>
</context>
<context>
    <name>tarnwick::RecentFiles</name>
    <message>
        <location filename="../ui/recent_files.cpp" line="13"/>
        <source>Open Recent</source>
        <translation>Недавние файлы</translation>
    </message>
</context>
<context>
    <name>tarnwick::MainWindow</name>
    <message>
        <source>Thumbnails</source>
        <translation>Миниатюры</translation>
    </message>
    <message>
        <source>Picture copied to the clipboard</source>
        <translation>Изображение скопировано в буфер обмена</translation>
    </message>
    <message>
        <source>Keyboard Shortcuts</source>
        <translation>Клавиши</translation>
    </message>
    <message>
        <source>Previous Frame</source>
        <translation>Предыдущий кадр</translation>
    </message>
    <message>
        <source>Last Frame</source>
        <translation>Последний кадр</translation>
    </message>
    <message>
        <source>The frame shown, or where a sound plays; drag it to show another</source>
        <translation>Показанный кадр или место в звуке; перетащите, чтобы показать другое</translation>
    </message>
    <message>
        <source>Properties</source>
        <translation>Свойства</translation>
    </message>
    <message>
        <source>Slide Show Interval</source>
        <translation>Интервал показа</translation>
    </message>
    <message>
        <source>By Hand</source>
        <translation>Вручную</translation>
    </message>
    <message numerus="yes">
        <source>Every %n Seconds</source>
        <translation>
            <numerusform>Каждую %n секунду</numerusform>
            <numerusform>Каждые %n секунды</numerusform>
            <numerusform>Каждые %n секунд</numerusform>
        </translation>
    </message>
</context>
<context>
    <name>Thumbnails</name>
    <message>
        <source>BIG archive · 1 member</source>
        <translation>архив BIG · 1 элемент</translation>
    </message>
    <message numerus="yes">
        <source>BIG archive · %n members</source>
        <translation>
            <numerusform>архив BIG · %n элемент</numerusform>
            <numerusform>архив BIG · %n элемента</numerusform>
            <numerusform>архив BIG · %n элементов</numerusform>
        </translation>
    </message>
    <message>
        <source>failed</source>
        <translation>ошибка</translation>
    </message>
    <message>
        <source>not a 3DO resource</source>
        <translation>не ресурс 3DO</translation>
    </message>
    <message>
        <source>3DO disc image · %1</source>
        <translation>Образ диска 3DO · %1</translation>
    </message>
</context>
<context>
    <name>tarnwick::BackgroundJob</name>
    <message>
        <source>Cancel</source>
        <translation>Отмена</translation>
    </message>
    <message>
        <source>Stop the work running; every file written so far stays whole</source>
        <translation>Остановить работу; уже записанные файлы остаются целыми</translation>
    </message>
</context>
<context>
    <name>tarnwick::FileBrowser</name>
    <message>
        <source>&quot;%1&quot; does not exist.</source>
        <translation>«%1» не существует.</translation>
    </message>
    <message>
        <source>&quot;%1&quot; is not in the image.</source>
        <translation>«%1» нет в образе.</translation>
    </message>
    <message>
        <source>The drive or disc image browsed</source>
        <translation>Просматриваемый диск или образ диска</translation>
    </message>
</context>
<context>
    <name>tarnwick::PropertiesPanel</name>
    <message>
        <source>Properties</source>
        <translation>Свойства</translation>
    </message>
    <message>
        <source>Copy as Text</source>
        <translation>Копировать как текст</translation>
    </message>
</context>
<context>
    <name>KeyTable</name>
    <message>
        <source>Up, Down</source>
        <translation>Вверх, Вниз</translation>
    </message>
    <message>
        <source>The file or folder before or after, in the lists</source>
        <translation>Предыдущий или следующий файл или папка в списках</translation>
    </message>
    <message>
        <source>Home, End</source>
        <translation>Home, End</translation>
    </message>
    <message>
        <source>The first or last file, in the file list while nothing plays</source>
        <translation>Первый или последний файл в списке файлов, пока ничего не играет</translation>
    </message>
    <message>
        <source>Enter</source>
        <translation>Enter</translation>
    </message>
    <message>
        <source>Opens the folder or disc image chosen; leaves the thumbnails</source>
        <translation>Открывает выбранную папку или образ диска; закрывает миниатюры</translation>
    </message>
    <message>
        <source>Ctrl+Wheel</source>
        <translation>Ctrl+колесо</translation>
    </message>
    <message>
        <source>Zooms at the pointer</source>
        <translation>Масштаб у указателя</translation>
    </message>
    <message>
        <source>Ctrl+C</source>
        <translation>Ctrl+C</translation>
    </message>
    <message>
        <source>Copies the log's selected text, in the log</source>
        <translation>Копирует выделенный текст журнала, в журнале</translation>
    </message>
    <message>
        <source>Space</source>
        <translation>Пробел</translation>
    </message>
    <message>
        <source>Ticks the check box that has the focus</source>
        <translation>Ставит или снимает флажок в фокусе</translation>
    </message>
    <message>
        <source>Tab</source>
        <translation>Tab</translation>
    </message>
    <message>
        <source>The next part of the window</source>
        <translation>Следующая часть окна</translation>
    </message>
</context>
</TS>
