<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="ru_RU">
<context>
    <name>StatusText</name>
    <message>
        <source>Stream</source>
        <translation>Поток</translation>
    </message>
    <message>
        <source>uncoded</source>
        <translation>без палитры</translation>
    </message>
    <message>
        <source>coded</source>
        <translation>с палитрой</translation>
    </message>
    <message>
        <source>packed</source>
        <translation>сжатый</translation>
    </message>
    <message>
        <source>unpacked</source>
        <translation>несжатый</translation>
    </message>
    <message>
        <source>channel %1</source>
        <translation>канал %1</translation>
    </message>
    <message>
        <source>%1 bits per pixel</source>
        <translation>%1 бит на пиксель</translation>
    </message>
    <message>
        <source>frame %1 of %2</source>
        <translation>кадр %1 из %2</translation>
    </message>
    <message>
        <source>Banner</source>
        <translation>Заставка</translation>
    </message>
</context>
<context>
    <name>tarnwick::MainWindow</name>
    <message>
        <source>&gt;</source>
        <translation>&gt;</translation>
    </message>
    <message>
        <source>-&gt;</source>
        <translation>-&gt;</translation>
    </message>
    <message>
        <source>X</source>
        <translation>X</translation>
    </message>
    <message>
        <source>Extract</source>
        <translation>Извлечь</translation>
    </message>
    <message>
        <source>NoDelay</source>
        <translation>Без задержки</translation>
    </message>
    <message>
        <source>Channel %1</source>
        <translation>Канал %1</translation>
    </message>
    <message>
        <source>Frames to BMP</source>
        <translation>Кадры в BMP</translation>
    </message>
    <message>
        <source>Command</source>
        <translation>Команды</translation>
    </message>
    <message>
        <source>Convert Current Dir</source>
        <translation>Преобразовать папку</translation>
    </message>
    <message>
        <source>Save</source>
        <translation>Сохранить</translation>
    </message>
    <message>
        <source>Export as PNG</source>
        <translation>Экспорт в PNG</translation>
    </message>
    <message>
        <source>Save Log</source>
        <translation>Сохранить журнал</translation>
    </message>
    <message>
        <source>Options</source>
        <translation>Настройки</translation>
    </message>
    <message>
        <source>Help</source>
        <translation>Справка</translation>
    </message>
    <message>
        <source>About</source>
        <translation>О программе</translation>
    </message>
    <message>
        <source>View</source>
        <translation>Вид</translation>
    </message>
    <message>
        <source>Fit to Panel</source>
        <translation>По размеру панели</translation>
    </message>
    <message>
        <source>%1x</source>
        <translation>%1x</translation>
    </message>
    <message>
        <source>Zoom In</source>
        <translation>Увеличить</translation>
    </message>
    <message>
        <source>Zoom Out</source>
        <translation>Уменьшить</translation>
    </message>
    <message>
        <source>Show Transparency</source>
        <translation>Показывать прозрачность</translation>
    </message>
    <message>
        <source>Playback</source>
        <translation>Воспроизведение</translation>
    </message>
    <message>
        <source>Next Frame</source>
        <translation>Следующий кадр</translation>
    </message>
    <message>
        <source>Play / Stop</source>
        <translation>Пуск / стоп</translation>
    </message>
    <message>
        <source>First Frame</source>
        <translation>Первый кадр</translation>
    </message>
    <message>
        <source>Real speed with sound</source>
        <translation>Реальная скорость со звуком</translation>
    </message>
</context>
</TS>
